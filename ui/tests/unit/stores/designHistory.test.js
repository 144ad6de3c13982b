import { describe, it, expect, beforeEach, vi } from 'vitest'
import { nextTick, toRaw } from 'vue'
import { freshDesignStore, node, place, undoCount } from './support.js'

let store
beforeEach(() => {
  store = freshDesignStore()
})

describe('history', () => {
  it('keeps 50 of 51 edits', () => {
    place(store, node('a'))
    for (let i = 0; i < 50; i++) store.updateComponentStyle('a', { left: `${i}px` })
    expect(undoCount(store)).toBe(50)
    store.undo()
    expect(store.findComponentById(store.canvasComponents, 'a').style.left).toBeUndefined()
  })

  it('a new edit after an undo empties redo', async () => {
    place(store, node('a'), node('b'))
    store.undo()
    expect(store.canRedo).toBe(true)
    await nextTick()
    store.updateComponentStyle('a', { left: '1px' })
    expect(store.canRedo).toBe(false)
    store.redo()
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['a'])
  })

  it.each([
    ['a node the step leaves', 'a', 'a'],
    ['a node the step takes away', 'b', null],
    ['the window', 'canvas', 'canvas']
  ])('undo and redo swap whole trees, keep the multi-selection and the single selection of %s', async (_, selected, after) => {
    place(store, node('a'), node('b'))
    store.toggleComponentSelection('a', true)
    store.toggleComponentSelection('b', true)
    store.selectComponent(selected)
    store.undo()
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['a'])
    expect(store.selectedComponentId).toBe(after)
    expect(store.selectedComponentIds).toEqual(['a', 'b'])
    await nextTick()
    store.redo()
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['a', 'b'])
  })

  it('undo keeps every live node object and sets only the members that differ, nested ones too', async () => {
    place(store, node('a', { left: '1px' }), node('box', {}, { children: [node('inner', { left: '2px' }), node('moved', { left: '3px' })] }))
    const raw = (id) => toRaw(store.findComponentById(store.canvasComponents, id))
    const ids = ['a', 'box', 'inner', 'moved']
    const objects = ids.map(raw)
    const { datas } = raw('moved').props
    const tree = toRaw(store.canvasComponents)
    store.updateComponentStyle('moved', { left: '40px' })
    store.undo()
    expect(raw('moved').style.left).toBe('3px')
    expect(ids.map(raw)).toEqual(objects)
    ids.forEach((id, at) => expect(raw(id)).toBe(objects[at]))
    expect(raw('moved').props.datas).toBe(datas)
    expect(toRaw(store.canvasComponents)).toBe(tree)
    await nextTick()
    store.redo()
    expect(raw('moved').style.left).toBe('40px')
    ids.forEach((id, at) => expect(raw(id)).toBe(objects[at]))
  })

  it('undo leaves alone a node whose members only stand in another order', () => {
    place(store, node('a', { left: '1px', top: '2px' }), node('b', { left: '5px' }))
    const live = toRaw(store.findComponentById(store.canvasComponents, 'a'))
    const { style, props } = live
    store.updateComponentStyle('b', { left: '6px' })
    live.style = Object.fromEntries(Object.entries(style).reverse())
    const reordered = live.style
    store.undo()
    expect(toRaw(store.findComponentById(store.canvasComponents, 'a'))).toBe(live)
    expect(live.style).toBe(reordered)
    expect(live.props).toBe(props)
    expect(style).not.toBe(reordered)
    expect(store.findComponentById(store.canvasComponents, 'b').style.left).toBe('5px')
  })

  it('undo of an edit in datas gives the node its earlier datas and removes members the step added', async () => {
    place(store, node('a', {}, { props: { datas: { text: 'old' } } }))
    const before = JSON.parse(JSON.stringify(store.canvasComponents))
    const live = toRaw(store.findComponentById(store.canvasComponents, 'a'))
    store.updateComponentProps('a', { datas: { text: 'new' } }, before)
    live.targetSectionId = 'extra'
    store.undo()
    const shown = toRaw(store.findComponentById(store.canvasComponents, 'a'))
    expect(shown).toBe(live)
    expect(shown.props.datas.text).toBe('old')
    expect('targetSectionId' in shown).toBe(false)
    await nextTick()
    store.redo()
    expect(store.findComponentById(store.canvasComponents, 'a').props.datas.text).toBe('new')
    expect(store.findComponentById(store.canvasComponents, 'a').targetSectionId).toBe('extra')
  })

  it('walks back and forth through the steps with every node as it was, also after changes in place between them', async () => {
    place(store, node('a', { left: '1px' }), node('box', {}, { children: [node('inner', { left: '2px' })] }))
    store.updateComponentStyle('inner', { left: '20px' })
    store.updateComponentStyle('a', { left: '10px' })
    const state = () => JSON.stringify(store.canvasComponents)
    const steps = [state()]
    store.undo()
    steps.unshift(state())
    await nextTick()
    store.undo()
    steps.unshift(state())
    await nextTick()
    // Unrecorded changes of the shown nodes belong to no step.
    store.findComponentById(store.canvasComponents, 'a').name = 'shown only'
    store.findComponentById(store.canvasComponents, 'inner').style.top = '7px'
    const leftAt = state()
    store.redo()
    expect(state()).toBe(steps[1])
    await nextTick()
    store.redo()
    expect(state()).toBe(steps[2])
    await nextTick()
    store.undo()
    await nextTick()
    store.undo()
    expect(state()).toBe(leftAt)
    expect(state()).not.toBe(steps[0])
  })

  it('records nothing while an undo is applied', async () => {
    place(store, node('a'), node('b'))
    store.undo()
    store.updateComponentStyle('a', { left: '3px' })
    await nextTick()
    expect(undoCount(store)).toBe(1)
  })

  it('an in-place edit recorded from a snapshot taken before it is undone', async () => {
    place(store, node('a', {}, { props: { datas: { text: 'old' } } }))
    const before = JSON.parse(JSON.stringify(store.canvasComponents))
    const datas = store.findComponentById(store.canvasComponents, 'a').props.datas
    datas.text = 'new'
    store.updateComponentProps('a', { datas }, before)
    store.undo()
    expect(store.findComponentById(store.canvasComponents, 'a').props.datas.text).toBe('old')
  })

  it('announces each record after 10 ms', () => {
    vi.useFakeTimers()
    const changed = vi.fn()
    document.addEventListener('design-store-changed', changed)
    place(store, node('a'))
    vi.advanceTimersByTime(9)
    expect(changed).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(changed.mock.calls[0][0].detail).toEqual({ action: 'recordHistory' })
    document.removeEventListener('design-store-changed', changed)
    vi.useRealTimers()
  })

  it('$reset empties everything but the multi-selection', () => {
    place(store, node('a'), node('b'))
    store.copyComponent('a')
    store.toggleComponentSelection('a', true)
    store.$reset()
    expect(store.canvasList).toEqual([])
    expect(store.currentMaxZIndex).toBe(0)
    expect(store.canUndo).toBe(false)
    expect(store.selectedComponentIds).toEqual(['a'])
    expect(store.pasteComponent()).toBeUndefined()
  })
})
