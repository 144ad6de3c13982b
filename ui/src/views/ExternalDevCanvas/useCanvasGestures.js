// The pointer gestures of the debug canvas: dragging the component frame by
// its tab, resizing it by its eight handles and resizing the canvas by its own.
// `canvas` ({width, height}) and `frame` ({x, y, width, height}) are reactive
// and changed in place.
import { ref } from 'vue'
import { useDocumentDrag } from '@/composables/useDocumentDrag'
import { draggedPosition, resizedCanvas, resizedFrame } from './canvasGeometry'

export function useCanvasGestures(canvas, frame) {
  const { start } = useDocumentDrag()
  const dragging = ref(false)
  const resizing = ref(false)

  function startDrag(press) {
    const offset = { x: press.clientX - frame.x, y: press.clientY - frame.y }
    dragging.value = true
    start(press, {
      cursor: 'grabbing',
      onMove: (_dx, _dy, event) => Object.assign(frame, draggedPosition({ x: event.clientX, y: event.clientY }, offset, frame, canvas)),
      onEnd: () => { dragging.value = false }
    })
  }

  function startResize(direction, press) {
    press.preventDefault()
    const before = { ...frame }
    resizing.value = true
    start(press, {
      cursor: `${direction}-resize`,
      onMove: (dx, dy) => Object.assign(frame, resizedFrame(direction, before, dx, dy, canvas)),
      onEnd: () => { resizing.value = false }
    })
  }

  function startCanvasResize(direction, press) {
    press.preventDefault()
    const before = { width: canvas.width, height: canvas.height }
    start(press, {
      cursor: `${direction}-resize`,
      onMove: (dx, dy) => Object.assign(canvas, resizedCanvas(direction, before, dx, dy))
    })
  }

  return { dragging, resizing, startDrag, startResize, startCanvasResize }
}
