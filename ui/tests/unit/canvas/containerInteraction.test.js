import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { useDesignStore } from '@/stores/designStore.js'
import { useContainerInteraction } from '@/composables/useContainerInteraction.js'

let store
beforeEach(() => {
  setActivePinia(createPinia())
  store = useDesignStore()
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

const dragEvent = (payload) => {
  const data = payload ? JSON.stringify(payload) : ''
  return {
    preventDefault: vi.fn(),
    stopPropagation: vi.fn(),
    clientX: 0,
    clientY: 0,
    currentTarget: document.body,
    dataTransfer: { dropEffect: 'move', effectAllowed: 'copy', getData: () => data }
  }
}

describe('a page-mode row as a drop target', () => {
  const row = { id: 'ov-row-1', type: 'ov-row', props: { datas: { containerMode: 'page' } }, children: [] }
  const interaction = () => useContainerInteraction(ref(row), () => true)
  const logged = (text) => console.log.mock.calls.filter(([line]) => line === `[Container ov-row-1] ${text}`).length

  it('is marked rejected while a palette item is over it, told once per entry', () => {
    const { isDragRejected, isDragOverContainer, handleContainerDragOver, handleContainerDragLeave } = interaction()
    const over = dragEvent()
    handleContainerDragOver(over)
    handleContainerDragOver(dragEvent())
    expect(over.dataTransfer.dropEffect).toBe('none')
    expect(over.preventDefault).not.toHaveBeenCalled()
    expect([isDragRejected.value, isDragOverContainer.value]).toEqual([true, false])
    expect(logged('页面容器模式，不允许拖入组件')).toBe(1)
    handleContainerDragLeave()
    expect(isDragRejected.value).toBe(false)
  })

  it('inside another container stays refused: the outer one neither accepts nor lights up', () => {
    const card = { id: 'ov-card-1', type: 'ov-card', props: { datas: {} }, children: [row] }
    const outer = useContainerInteraction(ref(card), () => true)
    const over = dragEvent()
    interaction().handleContainerDragOver(over)
    outer.handleContainerDragOver(over)
    expect(over.dataTransfer.dropEffect).toBe('none')
    expect(over.preventDefault).not.toHaveBeenCalled()
    expect(outer.isDragOverContainer.value).toBe(false)
    const overCard = dragEvent()
    outer.handleContainerDragOver(overCard)
    expect([overCard.dataTransfer.dropEffect, outer.isDragOverContainer.value]).toEqual(['copy', true])
  })

  it('refuses a drop: nothing is added and the mark goes', () => {
    const { isDragRejected, handleContainerDragOver, handleContainerDrop } = interaction()
    handleContainerDragOver(dragEvent())
    store.setDraggingState(true)
    handleContainerDrop(dragEvent({ action: 'add', type: 'ov-button', name: 'button', defaultProps: { datas: {} } }))
    expect(logged('页面容器模式，拒绝放置组件')).toBe(1)
    expect([isDragRejected.value, store.isDraggingComponent, store.canvasComponents.length]).toEqual([false, false, 0])
  })
})

describe('nested containers', () => {
  it('only the innermost answers a dragover, so the outer one is not left marked after a drop inside', () => {
    const inner = useContainerInteraction(ref({ id: 'ov-fieldset-1', type: 'ov-fieldset', props: { datas: {} } }), () => true)
    const outer = useContainerInteraction(ref({ id: 'ov-card-1', type: 'ov-card', props: { datas: {} } }), () => true)
    const over = dragEvent()
    inner.handleContainerDragOver(over)
    outer.handleContainerDragOver(over)
    expect([inner.isDragOverContainer.value, outer.isDragOverContainer.value]).toEqual([true, false])
    expect(over.dataTransfer.dropEffect).toBe('copy')
  })
})
