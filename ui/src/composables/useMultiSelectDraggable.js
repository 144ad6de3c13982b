import { computed, ref } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { alignmentGuideService, canvasOrigin } from '@/services/editor/AlignmentGuideService.js'
import { landingSection } from '@/services/editor/paletteDrop.js'
import { snapToGrid } from '@/components/canvas/CanvasArea/canvasGeometry.js'
import { INTERACTIVE_SELECTOR, unmarkAll } from '@/composables/useDraggable.js'
import { isContainerType, isPageMode } from '@/utils/containerType.js'
import { parseWholeLength } from '@/utils/length.js'

const GROUP_ID = 'multi-select-group'
const EXIT_MARGIN = 20
const BURST_MS = 500

const wrapperOf = (id) => document.querySelector(`.rendered-component[data-component-id="${CSS.escape(id)}"]`)

// Offset of an element from the window's padding edge, in canvas coordinates.
function offsetInCanvas(el) {
  const canvas = document.querySelector('.canvas-content')
  if (!el || !canvas) return null
  const r = el.getBoundingClientRect()
  const o = canvasOrigin(canvas)
  return { left: r.left - o.left + canvas.scrollLeft, top: r.top - o.top + canvas.scrollTop }
}

export function useMultiSelectDraggable(callbacks = {}) {
  const store = useDesignStore()
  const isMultiDragging = ref(false)
  const isKeyboardMoving = ref(false)
  let dragStart = null
  let recorded = new Map()
  let target = null
  let burstTimer = null
  // A press that moves nothing is no edit: the gesture's one undo step is
  // recorded by its first move that changes a position.
  let moved = false

  const selectedComponents = computed(() =>
    store.isMultiSelectMode
      ? store.selectedComponentIds.map((id) => store.findComponentById(store.canvasComponents, id)).filter(Boolean)
      : []
  )
  const canMultiDrag = computed(() =>
    store.isMultiSelectMode && selectedComponents.value.length > 1 &&
    selectedComponents.value.every((n) => !store.isComponentLocked(n.id))
  )

  // Where a member sits in canvas coordinates: nested members add the offset of their section.
  function canvasPosition(node, parentId, sectionId) {
    const own = { left: parseWholeLength(node.style?.left), top: parseWholeLength(node.style?.top) }
    if (!parentId) return own
    const holder = wrapperOf(parentId)
    const frame = (sectionId && holder?.querySelector(`[data-section-id="${CSS.escape(sectionId)}"]`)) || holder
    const o = offsetInCanvas(frame)
    return o ? { left: o.left + own.left, top: o.top + own.top } : null
  }

  function getMultiSelectBounds() {
    const nodes = selectedComponents.value
    if (!nodes.length) return null
    let left = Infinity
    let top = Infinity
    let right = -Infinity
    let bottom = -Infinity
    for (const node of nodes) {
      const parent = store.findParentComponent(store.canvasComponents, node.id)
      const p = canvasPosition(node, parent?.id, node.targetSectionId) ?? { left: parseWholeLength(node.style?.left), top: parseWholeLength(node.style?.top) }
      left = Math.min(left, p.left)
      top = Math.min(top, p.top)
      right = Math.max(right, p.left + (parseWholeLength(node.style?.width) || 100))
      bottom = Math.max(bottom, p.top + (parseWholeLength(node.style?.height) || 32))
    }
    return { left, top, width: right - left, height: bottom - top }
  }

  const othersAtTop = () => store.canvasComponents.filter((n) => !store.selectedComponentIds.includes(n.id))

  function acceptable(wrapper) {
    const id = wrapper?.getAttribute('data-component-id')
    if (!id || store.selectedComponentIds.includes(id)) return null
    const node = store.findComponentById(store.canvasComponents, id)
    if (!node || !isContainerType(node.type) || isPageMode(node)) return null
    return { id, wrapper }
  }

  function detectTarget(x, y) {
    unmarkAll()
    for (const el of document.elementsFromPoint(x, y)) {
      if (!el.hasAttribute('data-section-id')) continue
      const found = acceptable(el.closest('.rendered-component'))
      if (!found) continue
      el.classList.add('drag-hover')
      found.wrapper.classList.add('drag-over-container')
      return found
    }
    for (const wrapper of document.querySelectorAll('.rendered-component')) {
      const r = wrapper.getBoundingClientRect()
      if (x < r.left || x > r.right || y < r.top || y > r.bottom) continue
      const found = acceptable(wrapper)
      if (!found) continue
      const leaving = [...recorded.values()].some((m) => m.parentId === found.id)
      const deepInside = x >= r.left + EXIT_MARGIN && x <= r.right - EXIT_MARGIN && y >= r.top + EXIT_MARGIN && y <= r.bottom - EXIT_MARGIN
      if (leaving && !deepInside) continue
      wrapper.classList.add('drag-over-container')
      return found
    }
    return null
  }

  function handleMultiDragStart(event, id) {
    if (!canMultiDrag.value || !store.selectedComponentIds.includes(id)) return false
    if (event.target.closest?.(`${INTERACTIVE_SELECTOR}, .resize-handle`)) return false
    isMultiDragging.value = true
    dragStart = { x: event.clientX, y: event.clientY, bounds: getMultiSelectBounds() }
    recorded = new Map(selectedComponents.value.map((n) => [n.id, {
      node: n,
      left: parseWholeLength(n.style?.left),
      top: parseWholeLength(n.style?.top),
      parentId: store.findParentComponent(store.canvasComponents, n.id)?.id ?? null,
      sectionId: n.targetSectionId ?? null
    }]))
    moved = false
    if (dragStart.bounds) alignmentGuideService.startDrag(GROUP_ID)
    document.addEventListener('mousemove', onMove)
    document.addEventListener('mouseup', onUp)
    event.preventDefault()
    event.stopPropagation()
    callbacks.onDragStart?.()
    return true
  }

  function onMove(event) {
    if (!isMultiDragging.value || !canMultiDrag.value) return
    const dx = event.clientX - dragStart.x
    const dy = event.clientY - dragStart.y
    target = detectTarget(event.clientX, event.clientY)
    const bounds = dragStart.bounds
    if (!document.querySelector('.canvas-content') || !bounds) return
    alignmentGuideService.updateDragPosition({ left: bounds.left + dx, top: bounds.top + dy, width: bounds.width, height: bounds.height }, othersAtTop())
    const g = store.gridSize
    for (const [id, m] of recorded) {
      let left = m.left + dx
      let top = m.top + dy
      if (!m.parentId) {
        left = Math.max(0, left)
        top = Math.max(0, top)
      }
      const style = { left: `${snapToGrid(left, g)}px`, top: `${snapToGrid(top, g)}px` }
      if (style.left === m.node.style?.left && style.top === m.node.style?.top) continue
      if (!moved) store.recordHistory()
      moved = true
      store.updateComponentStyle(id, style, { record: false })
    }
    callbacks.onDragMove?.({ dx, dy })
  }

  function reparent(id, m, section) {
    const node = store.findComponentById(store.canvasComponents, id)
    const size = { width: node.style?.width, height: node.style?.height }
    const at = canvasPosition(node, m.parentId, m.sectionId)
    if (target) {
      const o = offsetInCanvas(section)
      if (!o || !at) return
      store.moveComponent(id, target.id, {
        left: `${Math.max(0, at.left - o.left)}px`, top: `${Math.max(0, at.top - o.top)}px`, ...size
      }, section.getAttribute('data-section-id'), { record: false })
    } else {
      const p = at ?? { left: 0, top: 0 }
      store.moveComponent(id, null, { left: `${Math.max(0, p.left)}px`, top: `${Math.max(0, p.top)}px`, ...size }, undefined, { record: false })
    }
  }

  function onUp(event) {
    if (!isMultiDragging.value) return
    isMultiDragging.value = false
    const entering = moved ? [...recorded].filter(([, m]) => m.parentId !== (target?.id ?? null)) : []
    // the container is asked, and refuses, once for the whole group
    const section = target && entering.length ? landingSection(target.wrapper, event.clientX, event.clientY) : null
    for (const [id, m] of target && !section ? [] : entering) {
      try {
        reparent(id, m, section)
      } catch (error) {
        console.error(`[MultiSelectDrag] 处理组件 ${id} 容器关系变更时出错:`, error)
      }
    }
    target = null
    recorded = new Map()
    alignmentGuideService.endDrag()
    unmarkAll()
    document.removeEventListener('mousemove', onMove)
    document.removeEventListener('mouseup', onUp)
    callbacks.onDragEnd?.()
  }

  function handleMultiKeyboardMove(event, direction) {
    if (!canMultiDrag.value) return false
    const step = event.shiftKey ? 10 : event.ctrlKey ? store.gridSize : 1
    const bounds = getMultiSelectBounds()
    if (!bounds) return false
    if (!isKeyboardMoving.value) {
      isKeyboardMoving.value = true
      store.recordHistory()
      alignmentGuideService.startKeyboardMove(GROUP_ID)
    }
    const next = { ...bounds }
    if (direction === 'left') next.left = Math.max(0, bounds.left - step)
    if (direction === 'right') next.left = bounds.left + step
    if (direction === 'up') next.top = Math.max(0, bounds.top - step)
    if (direction === 'down') next.top = bounds.top + step
    alignmentGuideService.updateKeyboardPosition(next, othersAtTop())
    const dx = next.left - bounds.left
    const dy = next.top - bounds.top
    for (const node of selectedComponents.value) {
      store.updateComponentStyle(node.id, {
        left: `${Math.max(0, parseWholeLength(node.style?.left) + dx)}px`,
        top: `${Math.max(0, parseWholeLength(node.style?.top) + dy)}px`
      }, { record: false })
    }
    clearTimeout(burstTimer)
    burstTimer = setTimeout(endBurst, BURST_MS)
    return true
  }

  function endBurst() {
    isKeyboardMoving.value = false
    alignmentGuideService.endKeyboardMove()
  }

  function cleanup() {
    if (isMultiDragging.value) onUp(new MouseEvent('mouseup'))
    clearTimeout(burstTimer)
    if (isKeyboardMoving.value) endBurst()
    target = null
    recorded = new Map()
    unmarkAll()
  }

  return { isMultiDragging, selectedComponents, canMultiDrag, handleMultiDragStart, handleMultiKeyboardMove, getMultiSelectBounds, cleanup }
}
