// The canvas content wears the designed window's size and look; the stored
// look comes after the defaults, so a saved window keeps its look.
import { onMounted, watch } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { DEFAULT_WINDOW_LOOK, windowLook } from '@/components/canvas/CanvasArea/canvasGeometry.js'

export function useWindowLook(content) {
  const store = useDesignStore()

  function applyWindowLook() {
    const el = content.value
    if (!el) return
    Object.assign(el.style, windowLook(store.currentCanvas?.canvasStyle ?? {}))
  }

  function sizeContent() {
    const el = content.value
    if (!el) return
    el.style.width = `${store.canvasSize.width}px`
    el.style.height = `${store.canvasSize.height}px`
  }

  // What a look left unset shows once the canvas is selected.
  function fillDefaultLook() {
    const el = content.value
    for (const [key, value] of Object.entries(DEFAULT_WINDOW_LOOK)) {
      if (!el.style[key]) el.style[key] = value
    }
  }

  watch(() => store.currentCanvas?.canvasStyle, applyWindowLook, { deep: true })
  watch(() => store.canvasSize, sizeContent, { deep: true })
  onMounted(() => {
    sizeContent()
    Object.assign(content.value.style, DEFAULT_WINDOW_LOOK)
    applyWindowLook()
  })
  return { fillDefaultLook }
}
