import { describe, it, expect, vi, afterEach } from 'vitest'
import { parseInTurns } from '@/utils/parseInTurns.js'

// A document's text with the spans of its list's items as the host gives them.
function documentWithSpans(items, { before = '{"projectName": "名😀", "canvasList": [', after = '], "n": 1}' } = {}) {
  let text = before
  const spans = []
  items.forEach((item, i) => {
    if (i) text += ','
    const from = text.length
    text += `\n ${JSON.stringify(item)} `
    spans.push([from, text.length])
  })
  const open = before.length - 1
  const close = text.length + 1
  text += after
  return { text, spans: { array: [open, close], items: spans } }
}

afterEach(() => vi.restoreAllMocks())

describe('parseInTurns', () => {
  it('gives the value the whole text parses to, its items in order', async () => {
    const items = [{ id: 'c1', name: '窗口😀', components: [{ id: 'a', style: { left: '1px' } }] }, { id: 'c2', name: ']"},', components: [] }, 3]
    for (const list of [items, []]) {
      const { text, spans } = documentWithSpans(list)
      const value = await parseInTurns(text, 'canvasList', spans, { nextTurn: async () => {} })
      expect(value).toEqual(JSON.parse(text))
      expect(Object.keys(value)).toEqual(['projectName', 'canvasList', 'n'])
    }
  })

  it('gives a turn back whenever one has worked its time, and only then', async () => {
    const { text, spans } = documentWithSpans(Array.from({ length: 6 }, (_, i) => ({ id: `c${i}` })))
    // each parse takes 10 ms on this clock
    let clock = 0
    vi.spyOn(performance, 'now').mockImplementation(() => clock)
    const parse = JSON.parse
    const turns = []
    let parsed = 0
    vi.spyOn(JSON, 'parse').mockImplementation((t) => {
      clock += 10
      parsed += 1
      return parse(t)
    })
    await parseInTurns(text, 'canvasList', spans, { turnMs: 16, nextTurn: async () => turns.push(parsed) })
    // the head and an item fill a turn, then two items a turn
    expect(turns).toEqual([2, 4, 6])
    expect(parsed).toBe(7)
  })

  it('fails as a parse of the whole fails on an item that is no JSON', async () => {
    const { text, spans } = documentWithSpans([{ id: 'c1' }])
    spans.items[0][1] -= 2
    await expect(parseInTurns(text, 'canvasList', spans, { nextTurn: async () => {} })).rejects.toThrow(SyntaxError)
  })
})
