// Follows the drag of a node as the document announces it: the preview of
// where it lands, and the moment it ended, so the release's click selects nothing.
import { onBeforeUnmount, onMounted, reactive } from 'vue'

const CLICK_AFTER_DRAG_MS = 300

export function useNodeDragEvents() {
  const globalDrag = reactive({ isDragging: false, previewStyle: null })
  let lastDragEnd = 0

  const documentHandlers = {
    'drag-operation-end': () => { lastDragEnd = Date.now() },
    'global-drag-start': () => { globalDrag.isDragging = true },
    'global-drag-update': (e) => { if (e.detail?.previewStyle) globalDrag.previewStyle = e.detail.previewStyle },
    'global-drag-end': () => {
      globalDrag.isDragging = false
      globalDrag.previewStyle = null
    }
  }

  const dragJustEnded = () => Date.now() - lastDragEnd < CLICK_AFTER_DRAG_MS

  onMounted(() => {
    for (const [name, handler] of Object.entries(documentHandlers)) document.addEventListener(name, handler)
  })
  onBeforeUnmount(() => {
    for (const [name, handler] of Object.entries(documentHandlers)) document.removeEventListener(name, handler)
  })
  return { globalDrag, dragJustEnded }
}
