const HTML_ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }

// For text that goes into markup through v-html or an HTML string.
export const escapeHtml = (text) => String(text ?? '').replace(/[&<>"']/g, (c) => HTML_ENTITIES[c])
