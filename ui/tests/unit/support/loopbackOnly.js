// Tests reach only this machine: a request to any other host fails at once,
// the way it would with no network, instead of leaving the machine.
const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]'])
const realFetch = globalThis.fetch

if (typeof realFetch === 'function') {
  globalThis.fetch = (input, init) => {
    const address = typeof input === 'string' ? input : input?.url ?? String(input)
    let host
    try {
      host = new URL(address, globalThis.location?.href ?? 'http://127.0.0.1/').hostname
    } catch {
      return realFetch(input, init)
    }
    if (LOOPBACK.has(host)) return realFetch(input, init)
    return Promise.reject(new TypeError(`Failed to fetch: tests reach loopback hosts only (${host})`))
  }
}
