// The page list of an export: one page per window, each with an identifier,
// a route path and a route name of its own.

export function formatPageName(name, addPageSuffix = false) {
  if (!name) return 'Page'
  const words = String(name)
    .replace(/[^A-Za-z0-9_\s]/g, '')
    .split(/\s+/)
    .filter(Boolean)
  let result = words.map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join('')
  if (!result) result = 'Page'
  else if (/^[0-9]/.test(result)) result = `Page${result}`
  if (addPageSuffix && !result.endsWith('Page')) result += 'Page'
  return result
}

// The first of base, base_2, base_3 ... that `taken` has not seen, compared
// without case so that files stay apart on case-blind disks too.
function claim(base, taken) {
  let candidate = base
  for (let n = 2; taken.has(candidate.toLowerCase()); n += 1) candidate = `${base}_${n}`
  taken.add(candidate.toLowerCase())
  return candidate
}

export const EMPTY_PAGE_NAME = 'MainPage'

// One page per window with a unique identifier, route path and route name.
// A design without windows still gets the page the fallback router loads.
export function planPages(canvasList) {
  const windows = Array.isArray(canvasList) ? canvasList : []
  if (windows.length === 0) {
    return { pages: [{ canvas: { name: '', fileName: '', components: [] }, pageName: EMPTY_PAGE_NAME }], importLines: [], routes: [] }
  }
  const pageNames = new Set()
  const paths = new Set()
  const routeNames = new Set()
  const pages = []
  const importLines = []
  const routes = []
  windows.forEach((canvas, index) => {
    const pageName = claim(formatPageName(canvas?.fileName || canvas?.name), pageNames)
    const fileName = typeof canvas?.fileName === 'string' && /^[A-Za-z0-9_-]+$/.test(canvas.fileName) ? canvas.fileName : pageName
    const path = index === 0 ? claim('/', paths) : claim(`/${fileName}`, paths)
    const name = claim(typeof canvas?.name === 'string' && canvas.name ? canvas.name : pageName, routeNames)
    pages.push({ canvas, pageName })
    importLines.push(`import ${pageName} from '../views/${pageName}.vue'`)
    routes.push({ path, name, component: pageName })
  })
  return { pages, importLines, routes }
}
