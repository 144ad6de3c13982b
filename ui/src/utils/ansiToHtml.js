// Turns the colour codes (SGR sequences) of npm's output into coloured HTML
// for the build log. Every text segment is escaped before it is wrapped, so a
// package's output can never add markup of its own.

// eslint-disable-next-line no-control-regex -- an escape sequence begins with ESC
const SGR = /\x1b\[([\d;]*)m/g

const DEFAULT_STYLE = Object.freeze({
  color: null,
  backgroundColor: null,
  fontWeight: 'normal',
  opacity: 1,
  textDecoration: 'none',
  fontStyle: 'normal'
})

// The CSS property of each style member, in the order a span lists them.
const CSS_PROPERTIES = [
  ['color', 'color'],
  ['backgroundColor', 'background-color'],
  ['fontWeight', 'font-weight'],
  ['opacity', 'opacity'],
  ['textDecoration', 'text-decoration'],
  ['fontStyle', 'font-style']
]

// black, red, green, yellow, blue, magenta, cyan, white
const NORMAL_COLOURS = ['#000000', '#cd3131', '#00bc00', '#cdcd00', '#0451a5', '#bc05bc', '#0598bc', '#e5e5e5']
const BRIGHT_COLOURS = ['#666666', '#f14c4c', '#23d18b', '#f5f543', '#3b8eea', '#d670d6', '#29b8db', '#ffffff']

// Codes that set one member to a fixed value.
const FIXED_CODES = new Map([
  [1, { fontWeight: 'bold' }],
  [2, { opacity: 0.6 }],
  [3, { fontStyle: 'italic' }],
  [4, { textDecoration: 'underline' }],
  [22, { fontWeight: 'normal', opacity: 1 }],
  [23, { fontStyle: 'normal' }],
  [24, { textDecoration: 'none' }],
  [39, { color: null }],
  [49, { backgroundColor: null }]
])

// 38 and 48 bring their colour in further numbers: "5;n" or "2;r;g;b".
const EXTENDED_COLOUR = new Set([38, 48])
const EXTENDED_LENGTH = { 5: 1, 2: 3 }

function colourOf(code) {
  if (code >= 30 && code <= 37) return { color: NORMAL_COLOURS[code - 30] }
  if (code >= 90 && code <= 97) return { color: BRIGHT_COLOURS[code - 90] }
  if (code >= 40 && code <= 47) return { backgroundColor: NORMAL_COLOURS[code - 40] }
  if (code >= 100 && code <= 107) return { backgroundColor: BRIGHT_COLOURS[code - 100] }
  return null
}

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '\u00a0': '&nbsp;' }

export class AnsiToHtmlConverter {
  constructor() {
    this.currentStyles = { ...DEFAULT_STYLE }
  }

  resetStyles() {
    this.currentStyles = { ...DEFAULT_STYLE }
  }

  isDefaultStyles() {
    return CSS_PROPERTIES.every(([key]) => this.currentStyles[key] === DEFAULT_STYLE[key])
  }

  escapeHtml(text) {
    return String(text).replace(/[&<>\u00a0]/g, (c) => ENTITIES[c])
  }

  wrapWithCurrentStyles(text) {
    const escaped = this.escapeHtml(text)
    if (escaped === '' || this.isDefaultStyles()) return escaped
    const style = CSS_PROPERTIES.filter(([key]) => this.currentStyles[key] !== DEFAULT_STYLE[key])
      .map(([key, property]) => `${property}: ${this.currentStyles[key]}`)
      .join('; ')
    return `<span style="${style}">${escaped}</span>`
  }

  processAnsiCodes(codes) {
    for (let i = 0; i < codes.length; i += 1) {
      const code = codes[i]
      if (code === 0) {
        this.resetStyles()
      } else if (EXTENDED_COLOUR.has(code)) {
        i += 1 + (EXTENDED_LENGTH[codes[i + 1]] ?? 0)
      } else {
        Object.assign(this.currentStyles, FIXED_CODES.get(code) ?? colourOf(code) ?? {})
      }
    }
  }

  convertToHtml(text) {
    if (typeof text !== 'string' || text === '') return text || ''
    this.resetStyles()
    let html = ''
    let from = 0
    for (const match of text.matchAll(SGR)) {
      html += this.wrapWithCurrentStyles(text.slice(from, match.index))
      this.processAnsiCodes(match[1] === '' ? [0] : match[1].split(';').map((part) => Number(part || 0)))
      from = match.index + match[0].length
    }
    html += this.wrapWithCurrentStyles(text.slice(from))
    return html
  }

  stripAnsiCodes(text) {
    if (typeof text !== 'string' || text === '') return text || ''
    return text.replace(SGR, '')
  }
}

export const ansiToHtmlConverter = new AnsiToHtmlConverter()
export default ansiToHtmlConverter
