import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { useRectangleSelection } from '@/composables/useRectangleSelection.js'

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
