// DOMPurify needs a faithful HTML parser.
// @vitest-environment jsdom
import { describe, it, expect } from 'vitest'
import { sanitizeMarkup } from '@/utils/sanitizeMarkup.js'
import { HOSTILE_MARKUP, HARMLESS_MARKUP, runnableParts } from '../../e2e/support/hostileMarkup.js'

// The markup as a page holds it after v-html: parsed, serialized and parsed
// once more, as a tree that mutates on re-parsing would be.
function reparsed(markup) {
  const holder = document.createElement('template')
  holder.innerHTML = markup
  const again = document.createElement('template')
  again.innerHTML = holder.innerHTML
  return again.content
}

describe('the markup sanitizer', () => {
  it.each(HOSTILE_MARKUP)('%s: nothing in it can run, also after parsing again', (_, markup) => {
    const clean = sanitizeMarkup(markup)
    expect(runnableParts(reparsed(clean))).toEqual([])
    expect(sanitizeMarkup(clean)).toBe(clean)
  })

  it.each(HARMLESS_MARKUP)('%s stays as written', (markup) => {
    expect(sanitizeMarkup(markup)).toBe(markup)
  })

  // Named elements become properties of the window and the document: none of
  // these may stand in for what the page's code reads.
  it.each([
    ['the bridge', '<img name="__ORVANE_INTERNALS__" src="x.png">', '__ORVANE_INTERNALS__'],
    ['the editor app', '<div id="__vue_app__">x</div>', '__vue_app__'],
    ['the host API of an exported app', '<a id="OrvaneAPI" href="#a">a</a>', 'OrvaneAPI'],
    ['a document property', '<img name="cookie" src="x.png">', 'cookie'],
    ['a global', '<div id="location">x</div><img name="alert" src="x.png">', 'location'],
    ['a form property', '<div id="submit">x</div>', 'submit']
  ])('an id or a name that shadows %s is dropped', (_, markup, name) => {
    const shown = document.createElement('div')
    shown.innerHTML = sanitizeMarkup(markup)
    document.body.append(shown)
    try {
      expect(shown.querySelectorAll('[id], [name]')).toHaveLength(0)
      expect(window[name]).not.toBeInstanceOf(window.Element)
      expect(document[name]).not.toBeInstanceOf(window.Element)
    } finally {
      shown.remove()
    }
  })

  it('ids and names of its own are kept', () => {
    const markup = '<h2 id="section-2">二</h2><img name="preview-image" src="x.png">'
    expect(sanitizeMarkup(markup)).toBe(markup)
  })

  it.each([
    [null, ''],
    [undefined, ''],
    [42, '42'],
    ['a < b & c', 'a &lt; b &amp; c']
  ])('%j gives %j', (value, shown) => {
    expect(sanitizeMarkup(value)).toBe(shown)
  })
})
