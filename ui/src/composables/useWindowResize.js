// Resizing the designed window by the grips around the selected canvas.
import { onBeforeUnmount, ref } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { resizedWindow } from '@/components/canvas/CanvasArea/canvasGeometry.js'

export function useWindowResize() {
  const store = useDesignStore()
  const windowResizeState = ref(null)

  function handleCanvasResizeStart({ direction, startX, startY }) {
    windowResizeState.value = { direction, startX, startY, initialSize: { ...store.canvasSize } }
    window.addEventListener('mousemove', handleCanvasResizeMove)
    window.addEventListener('mouseup', handleCanvasResizeEnd, { once: true })
  }

  function handleCanvasResizeMove(event) {
    const state = windowResizeState.value
    if (!state) return
    store.updateCanvasSize(resizedWindow(state.direction, state.initialSize, event.clientX - state.startX, event.clientY - state.startY, store.gridSize))
  }

  function handleCanvasResizeEnd() {
    windowResizeState.value = null
    window.removeEventListener('mousemove', handleCanvasResizeMove)
    window.removeEventListener('mouseup', handleCanvasResizeEnd)
  }

  onBeforeUnmount(handleCanvasResizeEnd)
  return { windowResizeState, handleCanvasResizeStart }
}
