import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { AlignmentGuideService, edgesOf } from '@/services/editor/AlignmentGuideService.js'

const target = (id, left, top, width, height) => ({ id, ...edgesOf({ left, top, width, height }) })

let service
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  service = new AlignmentGuideService()
})
afterEach(() => {
  service.destroy()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

describe('move detection and the winner rule', () => {
  it.each([
    [5, true],
    [6, false]
  ])('a left edge %i px from a target left edge matches: %s', (gap, matches) => {
    const found = service.detectDragAlignments({ left: 100 + gap, top: 500, width: 10, height: 10 }, [target('a', 100, 0, 40, 40)])
    expect(found.some((a) => a.subType === 'left')).toBe(matches)
  })

  it('measures the winner from the top edge, whatever edge met', () => {
    const rect = { left: 0, top: 100, width: 500, height: 50 }
    const found = service.detectDragAlignments(rect, [target('a', 900, 103, 10, 10), target('b', 900, 130, 10, 18)])
    expect(found.filter((a) => a.type === 'horizontal').map((a) => a.subType)).toEqual(['top', 'bottom'])
    expect(service.getDragAlignmentSuggestion(rect, found)).toEqual({ top: 103 })
  })

  it.each([
    ['right-left puts the node side by side', { left: 0, top: 0, width: 50, height: 10 }, target('a', 53, 400, 20, 20), { left: 3 }],
    ['centre may be fractional', { left: 0, top: 0, width: 51, height: 10 }, target('a', 10, 400, 30, 20), { left: -0.5 }],
    ['the earlier of two equal distances wins', { left: 10, top: 0, width: 20, height: 10 }, target('a', 12, 400, 100, 20), { left: 12 }]
  ])('%s', (_, rect, t, expected) => {
    const found = service.detectDragAlignments(rect, [t])
    expect(service.getDragAlignmentSuggestion(rect, found)).toEqual(expected)
  })
})

describe('resize detection', () => {
  it('an se handle near one target right and another bottom answers width and height only', () => {
    service.startResize('n1', 'se')
    const rect = { left: 10, top: 10, width: 88, height: 40 }
    const found = service.detectResizeAlignments(rect, [target('a', 0, 300, 100, 100), target('b', 500, 0, 20, 52)])
    expect(found.map((a) => a.subType)).toEqual(['right-right', 'bottom-bottom'])
    expect(service.getResizeAlignmentSuggestion(rect, found)).toEqual({ width: 90, height: 42 })
  })

  it('a west edge keeps the right edge and the last match wins', () => {
    service.startResize('n1', 'w')
    const rect = { left: 98, top: 0, width: 100, height: 10 }
    const found = service.detectResizeAlignments(rect, [target('a', 100, 500, 4, 10), target('b', 96, 500, 200, 10)])
    expect(found.map((a) => a.subType)).toEqual(['left-left', 'left-centerX', 'left-left'])
    expect(service.getResizeAlignmentSuggestion(rect, found)).toEqual({ left: 96, width: 102 })
  })

  it('moves only the edges its handle moves', () => {
    service.startResize('n1', 'n')
    const found = service.detectResizeAlignments({ left: 0, top: 0, width: 10, height: 10 }, [target('a', 0, 200, 10, 10)])
    expect(found).toEqual([])
  })
})

describe('operations on the page', () => {
  function place(id, left, top, width, height, parent = document.querySelector('.canvas-content')) {
    const el = document.createElement('div')
    el.setAttribute('data-component-id', id)
    el.getBoundingClientRect = () => ({ left: left + 50, top: top + 50, width, height })
    parent.appendChild(el)
    return el
  }
  beforeEach(() => {
    const canvas = document.createElement('div')
    canvas.className = 'canvas-content'
    canvas.getBoundingClientRect = () => ({ left: 50, top: 50, width: 600, height: 400 })
    document.body.appendChild(canvas)
    service.updateCanvasReference()
  })

  const tree = [
    { id: 'moving', style: {} },
    { id: 'top', style: {} },
    { id: 'card', style: {}, children: [{ id: 'inner', targetSectionId: 'card', style: {} }, { id: 'other', targetSectionId: 'card', style: {} }] }
  ]

  it('a top-level node aligns with top-level nodes, a nested one with its section and the card', () => {
    for (const [id, l, t, w, h] of [['moving', 0, 0, 10, 10], ['top', 100, 100, 50, 20], ['card', 200, 200, 200, 150], ['inner', 210, 210, 30, 30], ['other', 300, 300, 30, 30]]) place(id, l, t, w, h)
    service.startDrag('moving')
    expect(service.getOtherComponentsRects(tree).map((r) => r.id)).toEqual(['top', 'card'])
    service.startDrag('inner')
    expect(service.getOtherComponentsRects(tree).map((r) => [r.id, r.left])).toEqual([['other', 300], ['card', 200]])
    expect(service.getComponentRect('top')).toMatchObject({ id: 'top', left: 100, top: 100, right: 150, bottom: 120 })
    expect(service.getComponentRect('ghost')).toBeNull()
  })

  it('measures top-level targets once per operation, again for a new operation or a replaced list', () => {
    for (const [id, l] of [['moving', 0], ['top', 100], ['card', 200], ['inner', 210], ['other', 300]]) place(id, l, 0, 10, 10)
    const top = document.querySelector('[data-component-id="top"]')
    const measure = vi.spyOn(top, 'getBoundingClientRect')
    service.startDrag('moving')
    service.updateDragPosition({ left: 50, top: 0, width: 10, height: 10 }, tree)
    service.updateDragPosition({ left: 60, top: 0, width: 10, height: 10 }, tree)
    expect(measure).toHaveBeenCalledTimes(1)
    service.updateDragPosition({ left: 60, top: 0, width: 10, height: 10 }, [...tree])
    expect(measure).toHaveBeenCalledTimes(2)
    service.endDrag()
    service.startKeyboardMove('moving')
    service.updateKeyboardPosition({ left: 60, top: 0, width: 10, height: 10 }, tree)
    expect(measure).toHaveBeenCalledTimes(3)
    const other = vi.spyOn(document.querySelector('[data-component-id="other"]'), 'getBoundingClientRect')
    service.startDrag('inner')
    service.updateDragPosition({ left: 0, top: 0, width: 10, height: 10 }, tree)
    service.updateDragPosition({ left: 5, top: 0, width: 10, height: 10 }, tree)
    expect(other).toHaveBeenCalledTimes(2)
  })

  it('draws one line for two matches at one position and clears them at the end', () => {
    for (const [id, l, t, w, h] of [['moving', 0, 0, 10, 10], ['top', 100, 300, 50, 20], ['card', 100, 200, 60, 20]]) place(id, l, t, w, h)
    service.startDrag('moving')
    expect(service.updateDragPosition({ left: 102, top: 0, width: 10, height: 10 }, tree)).toEqual({ left: 100 })
    const line = document.querySelector('.canvas-content .alignment-guide-vertical')
    expect(document.querySelectorAll('.canvas-content .alignment-guide-vertical')).toHaveLength(1)
    service.updateDragPosition({ left: 101, top: 0, width: 10, height: 10 }, tree)
    expect(document.querySelector('.alignment-guide-vertical')).toBe(line)
    expect(service.updateDragPosition({ left: 180, top: 0, width: 10, height: 10 }, tree)).toEqual({})
    expect(document.querySelectorAll('.alignment-guide')).toHaveLength(0)
    service.updateDragPosition({ left: 102, top: 0, width: 10, height: 10 }, tree)
    service.endDrag()
    expect(document.querySelectorAll('.alignment-guide')).toHaveLength(0)
  })

  it.each([
    ['switched off', (s) => { s.startDrag('moving'); s.setEnabled(false) }, 'updateDragPosition'],
    ['in keyboard mode', (s) => s.startKeyboardMove('moving'), 'updateDragPosition'],
    ['for an id not in the tree', (s) => s.startKeyboardMove('ghost'), 'updateKeyboardPosition']
  ])('answers nothing %s', (_, arrange, update) => {
    for (const [id, l] of [['moving', 0], ['top', 2]]) place(id, l, 0, 10, 10)
    arrange(service)
    expect(service[update]({ left: 1, top: 0, width: 10, height: 10 }, tree)).toEqual({})
  })

  it('attaches one guide container again after destroy', () => {
    service.destroy()
    service.updateCanvasReference()
    service.updateCanvasReference()
    expect(document.querySelectorAll('.canvas-content > .alignment-guides-container')).toHaveLength(1)
  })
})
