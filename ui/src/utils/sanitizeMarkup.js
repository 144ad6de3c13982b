// The one road by which text of a design, a server, a document or a component
// folder becomes markup, in the editor and in exported projects alike. The
// page can reach the host, so markup may show things but never run anything:
// DOMPurify takes out scripts, handler attributes, script addresses and the
// trees that parse differently the second time. Configured here, once.
import DOMPurify from 'dompurify'
import { escapeHtml } from './escapeHtml.js'

const MARKUP_RULES = Object.freeze({
  USE_PROFILES: { html: true, svg: true, svgFilters: true },
  // A style element would restyle the whole page, a form would send the
  // page away; neither belongs in a message, a document or a list item.
  FORBID_TAGS: ['style', 'form'],
  ALLOW_UNKNOWN_PROTOCOLS: false
})

const purifier = DOMPurify(typeof window === 'undefined' ? undefined : window)
if (purifier.isSupported) purifier.setConfig(MARKUP_RULES)

// Without a document to parse in, markup is shown as the text it is written
// in: nothing is ever handed through unread.
export function sanitizeMarkup(markup) {
  const text = String(markup ?? '')
  return purifier.isSupported ? purifier.sanitize(text) : escapeHtml(text)
}
