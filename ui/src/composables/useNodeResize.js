// Resizing the selected node by a grip: the guides may pull the moving edges,
// the size shows live, and the whole gesture is one undo step.
import { onBeforeUnmount, reactive, ref } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { alignmentGuideService } from '@/services/editor/AlignmentGuideService.js'
import { parsePx } from '@/utils/length.js'
import { resizedRect, resizedStyle } from '@/components/canvas/CanvasArea/canvasGeometry.js'

// The click that ends a resize would land on the canvas and change the selection.
function swallowClick(event) {
  event.stopPropagation()
  event.preventDefault()
}

export function useNodeResize(selected, { elementOf, suggestIn }) {
  const store = useDesignStore()
  const resizingState = ref(null)
  const liveSize = reactive({ width: 0, height: 0 })

  function handleResizeStart({ direction, startX, startY }) {
    const node = selected.value
    if (!node) return
    if (node.locked) {
      console.log(`[handleResizeStart] Component is locked: ${node.id}`)
      return
    }
    const el = elementOf(node.id)
    if (!el) {
      console.warn(`[handleResizeStart] Component element not found for ${node.id}`)
      return
    }
    const rect = el.getBoundingClientRect()
    resizingState.value = {
      componentId: node.id, direction, startX, startY,
      initialStyle: {
        left: parsePx(node.style?.left),
        top: parsePx(node.style?.top),
        width: parsePx(node.style?.width) || rect.width,
        height: parsePx(node.style?.height) || rect.height
      },
      recorded: false
    }
    alignmentGuideService.startResize(node.id, direction)
    window.addEventListener('mousemove', handleResizeMove)
    window.addEventListener('mouseup', handleResizeEnd, { once: true })
  }

  function handleResizeMove(event) {
    const state = resizingState.value
    if (!state) return
    const node = store.findComponentById(store.canvasComponents, state.componentId)
    if (!node) return
    const rect = resizedRect(state.direction, state.initialStyle, event.clientX - state.startX, event.clientY - state.startY)
    const suggested = suggestIn(alignmentGuideService.updateResizePosition.bind(alignmentGuideService), node, rect)
    const style = resizedStyle(state.direction, { ...rect, ...suggested }, store.gridSize)
    liveSize.width = parsePx(style.width ?? node.style?.width)
    liveSize.height = parsePx(style.height ?? node.style?.height)
    if (Object.entries(style).every(([key, value]) => node.style?.[key] === value)) return
    // The gesture's one undo step, once it changes something: a press alone is no edit.
    if (!state.recorded) store.recordHistory()
    state.recorded = true
    store.updateComponentStyle(state.componentId, style, { record: false })
  }

  function handleResizeEnd() {
    const state = resizingState.value
    alignmentGuideService.endResize()
    if (state) {
      window.addEventListener('click', swallowClick, { capture: true, once: true })
      setTimeout(() => window.removeEventListener('click', swallowClick, { capture: true }))
      const node = store.findComponentById(store.canvasComponents, state.componentId)
      const el = elementOf(state.componentId)
      if (node && el) {
        const fill = {}
        if (!node.style?.width || node.style.width === 'auto') fill.width = `${Math.round(el.offsetWidth)}px`
        if (!node.style?.height || node.style.height === 'auto') fill.height = `${Math.round(el.offsetHeight)}px`
        if (Object.keys(fill).length) store.updateComponentStyle(state.componentId, fill, { record: !state.recorded })
      }
    }
    resizingState.value = null
    window.removeEventListener('mousemove', handleResizeMove)
    window.removeEventListener('mouseup', handleResizeEnd)
  }

  onBeforeUnmount(handleResizeEnd)
  return { resizingState, liveSize, handleResizeStart }
}
