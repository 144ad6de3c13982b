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

  it.each([
    [null, ''],
    [undefined, ''],
    [42, '42'],
    ['a < b & c', 'a &lt; b &amp; c']
  ])('%j gives %j', (value, shown) => {
    expect(sanitizeMarkup(value)).toBe(shown)
  })
})
