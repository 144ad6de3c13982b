import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { useRectangleSelection } from '@/composables/useRectangleSelection.js'
import { useDesignStore } from '@/stores/designStore.js'

let canvas
beforeEach(() => {
  setActivePinia(createPinia())
  canvas = document.createElement('div')
  document.body.appendChild(canvas)
})
afterEach(() => {
  canvas.remove()
  vi.restoreAllMocks()
})

const pointer = (type, x, y) => new MouseEvent(type, { clientX: x, clientY: y, bubbles: true })

describe('the rubber band as drawn', () => {
  it('is hidden until the band starts, then a dashed translucent frame spanning start and pointer', () => {
    const band = useRectangleSelection(ref(canvas))
    expect(band.selectionRectStyle.value).toEqual({ display: 'none' })
    expect(band.handleSelectionStart({ target: canvas, clientX: 40, clientY: 30, ctrlKey: false })).toBe(true)
    document.dispatchEvent(pointer('mousemove', 43, 33))
    expect(band.selectionRectStyle.value).toEqual({ display: 'none' })
    document.dispatchEvent(pointer('mousemove', 20, 70))
    expect(band.selectionRectStyle.value).toEqual({
      position: 'absolute', left: '20px', top: '30px', width: '20px', height: '40px',
      border: '1px dashed var(--el-color-primary)', background: 'var(--el-color-primary-light-9)',
      opacity: 0.3, pointerEvents: 'none', zIndex: 1000
    })
    band.cleanup()
    expect(band.selectionRectStyle.value).toEqual({ display: 'none' })
  })
})

describe('the rubber band ended by cleanup', () => {
  it('selects what it covers as a release would, and its callbacks get the events', () => {
    const store = useDesignStore()
    store.addComponent({ id: 'a', type: 'div', props: {}, style: { left: '10px', top: '10px', width: '20px', height: '20px' } })
    store.addComponent({ id: 'b', type: 'div', props: {}, style: { left: '200px', top: '200px', width: '20px', height: '20px' } })
    const calls = []
    const band = useRectangleSelection(ref(canvas), {
      onSelectionStart: (event) => calls.push(['start', event.type]),
      onSelectionUpdate: (event, hits) => calls.push(['update', event.type, hits]),
      onSelectionEnd: (event, hits) => calls.push(['end', event.type, hits])
    })
    band.handleSelectionStart({ target: canvas, clientX: 0, clientY: 0, ctrlKey: false })
    document.dispatchEvent(pointer('mousemove', 50, 50))
    band.cleanup()
    expect(calls).toEqual([['start', 'mousemove'], ['update', 'mousemove', ['a']], ['end', 'mousemove', ['a']]])
    expect(store.selectedComponentId).toBe('a')
    expect(band.isSelecting.value).toBe(false)
    document.dispatchEvent(pointer('mouseup', 50, 50))
    expect(calls).toHaveLength(3)
  })
})
