// The one road by which text of a design, a server, a document or a component
// folder becomes markup, in the editor and in exported projects alike. The
// page can reach the host, so markup may show things but never run anything:
// DOMPurify takes out scripts, handler attributes, script addresses, the
// trees that parse differently the second time and the ids and names that
// would shadow the page's own globals. Configured here, once.
import DOMPurify from 'dompurify'
import { escapeHtml } from './escapeHtml.js'

const MARKUP_RULES = Object.freeze({
  USE_PROFILES: { html: true, svg: true, svgFilters: true },
  // A style element would restyle the whole page, a form would send the
  // page away; neither belongs in a message, a document or a list item.
  FORBID_TAGS: ['style', 'form'],
  ALLOW_UNKNOWN_PROTOCOLS: false
})

// Globals the editor and the exported apps define or look for themselves,
// some only once they are needed: an element named so would stand in for
// them on the page (window.OrvaneAPI would be a <div>).
const OWN_GLOBALS = new Set([
  'OrvaneAPI', 'Orvane', 'OV_FileDropService', 'componentBridgeService', 'components', 'EVENT_TYPES',
  'miniBridge', 'evaluate_js', 'pywebview', 'webkit', 'chrome'
])

// An id or a name becomes a property of the page's window or document, or of
// a form: one that names a global, a document property or an internal of the
// program or its libraries (the "__" names) is dropped, so markup can never
// shadow what the page's code reads.
function shadowsPageState(value) {
  if (value.startsWith('__') || OWN_GLOBALS.has(value)) return true
  return value in window || value in window.document || value in window.HTMLFormElement.prototype
}

const purifier = DOMPurify(typeof window === 'undefined' ? undefined : window)
if (purifier.isSupported) {
  purifier.setConfig(MARKUP_RULES)
  purifier.addHook('uponSanitizeAttribute', (_node, data) => {
    if ((data.attrName === 'id' || data.attrName === 'name') && shadowsPageState(data.attrValue)) data.keepAttr = false
  })
}

// Without a document to parse in, markup is shown as the text it is written
// in: nothing is ever handed through unread.
export function sanitizeMarkup(markup) {
  const text = String(markup ?? '')
  return purifier.isSupported ? purifier.sanitize(text) : escapeHtml(text)
}
