import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useDesignStore } from '@/stores/designStore.js'
import { useMultiSelectDraggable } from '@/composables/useMultiSelectDraggable.js'

let store
beforeEach(() => {
  setActivePinia(createPinia())
  store = useDesignStore()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

const at = (id) => {
  const { left, top } = store.findComponentById(store.canvasComponents, id).style
  return [left, top]
}

describe('a group reads its lengths as whole numbers', () => {
  it('in its bounds and when the arrow keys move it', () => {
    store.addComponent({ id: 'a', type: 'div', props: {}, style: { left: '12.7px', top: '20px', width: '50%', height: '30px' } })
    store.addComponent({ id: 'b', type: 'div', props: {}, style: { left: 40, top: '60.9px', width: '20px', height: 'auto' } })
    store.isMultiSelectMode = true
    store.selectedComponentIds = ['a', 'b']
    const group = useMultiSelectDraggable()
    expect(group.getMultiSelectBounds()).toEqual({ left: 12, top: 20, width: 50, height: 72 })
    expect(group.handleMultiKeyboardMove({ shiftKey: false, ctrlKey: false }, 'right')).toBe(true)
    expect([at('a'), at('b')]).toEqual([['13px', '20px'], ['41px', '60px']])
    group.cleanup()
  })
})
