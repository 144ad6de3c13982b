import { afterEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { findIn, findParentIn } from '@/stores/designTree.js'
import { nodePlacement } from '@/components/canvas/CanvasArea/nodePlacement.js'

// card at (100, 50) holds `loose` directly, `inner` and `grown` (with `leaf`) in
// its section, which the page lays out 8 px right and 24 px down of the card;
// `lost` names a section that is not on the page.
const tree = () => [
  { id: 'top', style: { left: '30px', top: '40px' } },
  {
    id: 'card',
    style: { left: '100px', top: '50px' },
    children: [
      { id: 'loose', style: { left: '10px', top: '5px' } },
      { id: 'inner', targetSectionId: 'sec', style: { left: '10px', top: '5px' } },
      { id: 'lost', targetSectionId: 'gone', style: { left: '10px', top: '5px' } },
      { id: 'grown', targetSectionId: 'sec', style: { left: '2px', top: '3px' }, children: [{ id: 'leaf', style: { left: '1px', top: '1px' } }] }
    ]
  }
]

function box(attr, value, rect) {
  const el = document.createElement('div')
  el.setAttribute(attr, value)
  el.getBoundingClientRect = () => ({ ...rect, right: rect.left + 50, bottom: rect.top + 50, width: 50, height: 50 })
  return el
}

function placementOf(nodes) {
  const content = document.createElement('div')
  const card = box('data-component-id', 'card', { left: 300, top: 200 })
  card.appendChild(box('data-section-id', 'sec', { left: 308, top: 224 }))
  content.appendChild(card)
  document.body.appendChild(content)
  const store = { canvasComponents: nodes, findParentComponent: findParentIn }
  return nodePlacement(store, ref(content))
}

afterEach(() => { document.body.innerHTML = '' })

describe('a node placed in the window', () => {
  it.each([
    ['a top-level node stands where its style says', 'top', { left: 30, top: 40 }],
    ['a child outside any section adds its parent', 'loose', { left: 110, top: 55 }],
    ['a child in a section adds where the page lays the section out', 'inner', { left: 118, top: 79 }],
    ['a child of a node in a section adds both', 'leaf', { left: 111, top: 78 }],
    ['a child whose section is not on the page has no place', 'lost', null]
  ])('%s', (_, id, expected) => {
    const nodes = tree()
    const placement = placementOf(nodes)
    expect(placement.absolutePosition(findIn(nodes, id))).toEqual(expected)
  })
})

describe('a guide suggestion for a nested node', () => {
  const guide = (seen) => (rect) => {
    seen.push(rect)
    return { left: rect.left + 1, width: 70 }
  }

  it.each([
    ['is asked in canvas coordinates and answered in the section\'s own', 'inner', { left: 108, top: 74 }],
    ['passes a top-level node as it is', 'top', { left: 0, top: 0 }],
    ['passes a node without a place on the page as it is', 'lost', { left: 0, top: 0 }]
  ])('%s', (_, id, offset) => {
    const nodes = tree()
    const placement = placementOf(nodes)
    const seen = []
    const rect = { left: 12, top: 6, width: 40, height: 30 }
    const back = placement.suggestIn(guide(seen), findIn(nodes, id), rect)
    expect(seen).toEqual([{ ...rect, left: 12 + offset.left, top: 6 + offset.top }])
    expect(back).toEqual({ left: 13, width: 70 })
  })
})
