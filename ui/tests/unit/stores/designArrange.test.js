import { describe, it, expect, beforeEach } from 'vitest'
import { nextTick } from 'vue'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService'
import { freshDesignStore, node, undoCount } from './support.js'

let store
beforeEach(() => {
  store = freshDesignStore()
})

describe('arrangement', () => {
  const boxes = () => store.selectedComponents.map((n) => [n.style.left, n.style.top, n.style.width, n.style.height])

  function selectNodes(...styles) {
    styles.forEach((style, i) => store.addComponent(node(`n${i}`, style)))
    styles.forEach((_, i) => store.toggleComponentSelection(`n${i}`, true))
  }

  const REF = { left: '10px', top: '20px', width: '100px', height: '50px' }
  const OTHER = { left: '0px', top: '0px', width: '40px', height: '10px' }

  it.each([
    ['left', '10px', '0px'],
    ['right', '70px', '0px'],
    ['centerX', '40px', '0px'],
    ['top', '0px', '20px'],
    ['bottom', '0px', '60px'],
    ['centerY', '0px', '40px'],
    ['diagonal', '0px', '0px']
  ])('aligns %s to the first selected', (mode, left, top) => {
    selectNodes(REF, OTHER)
    store.alignSelectedComponents(mode)
    expect(boxes()[1].slice(0, 2)).toEqual([left, top])
  })

  it('reads a percentage width as its number for align and same size', () => {
    selectNodes({ left: '10px', width: '100%', height: '30%' }, { width: '40px' })
    store.alignSelectedComponents('right')
    store.resizeSelectedComponents('both')
    expect(boxes()[1]).toEqual(['70px', undefined, '100px', '30px'])
  })

  it.each([
    ['width', ['100px', '10px']],
    ['height', ['40px', '50px']],
    ['both', ['100px', '50px']]
  ])('gives the same %s', (mode, size) => {
    selectNodes(REF, OTHER)
    store.resizeSelectedComponents(mode)
    expect(boxes()[1].slice(2)).toEqual(size)
  })

  it.each([
    ['left', ['0px', '0px']],
    ['right', ['560px', '0px']],
    ['centerX', ['280px', '0px']],
    ['top', ['0px', '0px']],
    ['bottom', ['0px', '390px']],
    ['centerY', ['0px', '195px']]
  ])('aligns %s to the canvas', (mode, position) => {
    store.addComponent(node('n', OTHER))
    store.selectComponent('n')
    store.alignToCanvas(mode)
    expect(store.selectedComponent.style).toMatchObject({ left: position[0], top: position[1] })
  })

  it.each([
    ['width', ['600px', '10px']],
    ['height', ['40px', '400px']],
    ['both', ['600px', '400px']]
  ])('sizes %s to the canvas', (mode, size) => {
    store.addComponent(node('n', OTHER))
    store.selectComponent('n')
    store.resizeToCanvas(mode)
    expect([store.selectedComponent.style.width, store.selectedComponent.style.height]).toEqual(size)
  })

  it('sizing to the canvas with the canvas itself selected is no edit', () => {
    store.addComponent(node('n', OTHER))
    store.selectComponent('canvas')
    projectSaveLoadService.markAsSaved()
    store.resizeToCanvas('both')
    expect(projectSaveLoadService.getHasUnsavedChanges()).toBe(false)
    expect(undoCount(store)).toBe(1)
  })

  it.each([
    ['horizontal', [{ left: '0px', width: '100px' }, { left: '50px', width: '20px' }, { left: '300px', width: '100px' }], 'left', ['0px', '190px', '300px']],
    ['vertical', [{ top: '0px', height: '10px' }, { top: '300px', height: '10px' }, { top: '7px', height: '5px' }], 'top', ['0px', '300px', '152.5px']],
    ['horizontal', [{ left: '0px', width: '100px' }, { left: '100%', width: '100px' }, { left: '200px', width: '100px' }], 'left', ['0px', '100px', '200px']]
  ])('distributes %s by centres', (direction, styles, key, expected) => {
    selectNodes(...styles)
    store.distributeSelectedComponents(direction)
    expect(store.selectedComponents.map((n) => n.style[key])).toEqual(expected)
  })

  it('distributes nothing with two selected and records nothing', () => {
    selectNodes(REF, OTHER)
    store.distributeSelectedComponents('horizontal')
    expect(console.warn).toHaveBeenCalledWith('[DesignStore] 均分需要至少3个组件，当前选中: 2')
    expect(undoCount(store)).toBe(2)
  })

  it('takes a whole align back in one undo', async () => {
    selectNodes(REF, OTHER, OTHER, OTHER)
    await nextTick()
    store.alignSelectedComponents('left')
    store.undo()
    expect(boxes().map((b) => b[0])).toEqual(['10px', '0px', '0px', '0px'])
    await nextTick()
    expect(undoCount(store)).toBe(4)
  })
})
