// The host API the component bridge puts on the page.
interface Window {
  OrvaneAPI?: {
    _register?: (id: string, name: string, api: object) => void
    [method: string]: unknown
  }
}
