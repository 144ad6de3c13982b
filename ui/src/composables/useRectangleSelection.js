import { computed, ref } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { canvasOrigin } from '@/services/editor/AlignmentGuideService.js'
import { justFinishedSelection } from '@/composables/useSelectionState.js'
import { parseWholeLength } from '@/utils/length.js'

const REFUSING_PARENTS = '.resize-handles-container, .multi-select-bounds, .drag-handle'

export function rectsTouch(a, b) {
  return !(a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom)
}

// A node's box in canvas coordinates: measured when it is on the page, else from its style.
export function nodeRectIn(canvas, node) {
  const el = canvas?.querySelector(`[data-component-id="${CSS.escape(node.id)}"]`)
  if (el && canvas) {
    const r = el.getBoundingClientRect()
    const o = canvasOrigin(canvas)
    const left = r.left - o.left + canvas.scrollLeft
    const top = r.top - o.top + canvas.scrollTop
    return { left, top, right: left + r.width, bottom: top + r.height }
  }
  const left = parseWholeLength(node.style?.left)
  const top = parseWholeLength(node.style?.top)
  return { left, top, right: left + (parseWholeLength(node.style?.width) || 100), bottom: top + (parseWholeLength(node.style?.height) || 32) }
}

export function useRectangleSelection(canvasRef, callbacks = {}, { dragThreshold = 5 } = {}) {
  const store = useDesignStore()
  const isSelecting = ref(false)
  const isPotentialSelection = ref(false)
  const start = ref({ x: 0, y: 0 })
  const current = ref({ x: 0, y: 0 })
  let isCtrlPressed = false
  // the press or the last move: what the callbacks get when the band is ended without a release
  let lastEvent = null

  function toCanvas(event) {
    const canvas = canvasRef.value
    const o = canvasOrigin(canvas)
    return { x: event.clientX - o.left + canvas.scrollLeft, y: event.clientY - o.top + canvas.scrollTop }
  }

  const band = () => ({
    left: Math.min(start.value.x, current.value.x),
    top: Math.min(start.value.y, current.value.y),
    right: Math.max(start.value.x, current.value.x),
    bottom: Math.max(start.value.y, current.value.y)
  })

  const selectionRectStyle = computed(() => {
    if (!isSelecting.value) return { display: 'none' }
    const b = band()
    return {
      position: 'absolute', left: `${b.left}px`, top: `${b.top}px`,
      width: `${b.right - b.left}px`, height: `${b.bottom - b.top}px`,
      border: '1px dashed var(--el-color-primary)', background: 'var(--el-color-primary-light-9)',
      opacity: 0.3, pointerEvents: 'none', zIndex: 1000
    }
  })

  function hits() {
    const found = []
    const b = band()
    const walk = (nodes) => {
      for (const node of nodes) {
        if (!node.locked && rectsTouch(b, nodeRectIn(canvasRef.value, node))) found.push(node.id)
        if (node.children?.length) walk(node.children)
      }
    }
    walk(store.canvasComponents)
    return found
  }

  function handleSelectionStart(event) {
    const target = event.target
    if (target.closest(REFUSING_PARENTS)) return false
    const owner = target.closest('[data-component-id]')
    const ownerId = owner?.getAttribute('data-component-id')
    if (owner && ownerId !== 'canvas' && !store.isComponentLocked(ownerId)) return false
    isPotentialSelection.value = true
    start.value = toCanvas(event)
    current.value = { ...start.value }
    isCtrlPressed = event.ctrlKey
    lastEvent = event
    document.addEventListener('mousemove', onMove)
    document.addEventListener('mouseup', onUp)
    return true
  }

  function onMove(event) {
    if (!isPotentialSelection.value && !isSelecting.value) return
    lastEvent = event
    const p = toCanvas(event)
    if (isPotentialSelection.value) {
      if (Math.abs(p.x - start.value.x) <= dragThreshold && Math.abs(p.y - start.value.y) <= dragThreshold) return
      isSelecting.value = true
      isPotentialSelection.value = false
      if (!isCtrlPressed) store.clearMultiSelection()
      callbacks.onSelectionStart?.(event)
    }
    current.value = p
    callbacks.onSelectionUpdate?.(event, hits())
  }

  const onUp = (event) => finish(event, event)

  // A band ended by its release, or by cleanup (then with no release to stop).
  function finish(release, event) {
    if (!isPotentialSelection.value && !isSelecting.value) return
    if (isSelecting.value) {
      const found = hits()
      release?.preventDefault()
      release?.stopImmediatePropagation()
      if (found.length && isCtrlPressed) {
        for (const id of found) if (!store.selectedComponentIds.includes(id)) store.toggleComponentSelection(id, true)
      } else if (found.length) {
        store.clearMultiSelection()
        if (found.length === 1) store.selectComponent(found[0])
        else {
          store.isMultiSelectMode = true
          store.selectedComponentId = null
          store.selectedComponentIds = found
        }
      } else if (!isCtrlPressed) {
        store.clearMultiSelection()
        store.selectComponent(null)
      }
      justFinishedSelection.value = true
      setTimeout(() => { justFinishedSelection.value = false }, 100)
      callbacks.onSelectionEnd?.(event, found)
    }
    cleanupListeners()
    setTimeout(() => {
      isSelecting.value = false
      isPotentialSelection.value = false
    }, 10)
  }

  function cleanupListeners() {
    document.removeEventListener('mousemove', onMove)
    document.removeEventListener('mouseup', onUp)
  }

  function cleanup() {
    finish(null, lastEvent)
    cleanupListeners()
    lastEvent = null
    isSelecting.value = false
    isPotentialSelection.value = false
  }

  return { isSelecting, isPotentialSelection, selectionRectStyle, handleSelectionStart, cleanup }
}
