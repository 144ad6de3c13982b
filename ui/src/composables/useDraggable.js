import { ref, toRaw } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { alignmentGuideService, canvasOrigin } from '@/services/editor/AlignmentGuideService.js'
import { snapToGrid } from '@/components/canvas/CanvasArea/canvasGeometry.js'
import { isPageMode } from '@/utils/containerType.js'
import { landingSection } from '@/services/editor/paletteDrop.js'

export const INTERACTIVE_SELECTOR = [
  'input', 'button', 'select', 'textarea', 'a', '.el-radio__inner', '.el-checkbox__inner', '.el-radio__label',
  '.el-checkbox__label', '.el-button', '.el-input__inner', '.el-input__suffix', '.el-input__prefix',
  '.el-switch__core', '.el-slider__button', '.el-color-picker__trigger', '.el-select__caret',
  '.el-select-dropdown__item', '.el-date-editor', '.el-date-picker__header-label', '.el-picker-panel__icon-btn',
  '.el-time-panel', '.el-rate__item', '.el-pagination__sizes', '.el-pagination__jump', '.el-table__row',
  '.el-table__header'
].join(', ')

const PREVIEW_LOOK = {
  border: '1px dashed #409eff',
  background: 'rgba(64, 158, 255, 0.1)',
  pointerEvents: 'none'
}

const send = (name, detail) => document.dispatchEvent(new CustomEvent(name, { detail }))

export function unmarkAll() {
  for (const cls of ['drag-over-container', 'drag-hover', 'drag-active']) {
    for (const el of document.querySelectorAll(`.${cls}`)) el.classList.remove(cls)
  }
}

export function useDraggable(nodeRef, elementRef, options = {}) {
  const store = useDesignStore()
  const isBeingDragged = ref(false)
  const isDraggingPreview = ref(false)
  const dragPreviewStyle = ref({})
  const dragCache = ref(null)
  let pressed = false
  let grab = { x: 0, y: 0 }
  let dropTargets = null

  const nodeId = () => nodeRef.value.id

  function acceptedContainer(wrapper) {
    const id = wrapper?.getAttribute('data-component-id')
    if (!id || id === nodeId()) return null
    const node = store.findComponentById(store.canvasComponents, id)
    if (!node || !options.isContainer?.(node.type)) return null
    if (options.isDescendantOfComponent?.(id, nodeId())) return null
    if (isPageMode(node)) return null
    return { id, node, wrapper }
  }

  // Containers and their sections stay put while one node is dragged: they are
  // measured once a drag starts, and a move away from all of them needs no hit test.
  function measureDropTargets() {
    const types = new Map()
    const visit = (list) => {
      for (const node of list ?? []) {
        types.set(node.id, node.type)
        visit(node.children)
      }
    }
    visit(toRaw(store.canvasComponents))
    const own = elementRef.value
    const targets = []
    for (const wrapper of document.querySelectorAll('.rendered-component')) {
      if (wrapper === own) continue
      const type = types.get(wrapper.getAttribute('data-component-id'))
      if (!type || !options.isContainer?.(type) || !acceptedContainer(wrapper)) continue
      const sections = [...wrapper.querySelectorAll('[data-section-id]')]
        .filter((section) => section.closest('.rendered-component') === wrapper)
        .map((section) => section.getBoundingClientRect())
      targets.push({ wrapper, rect: wrapper.getBoundingClientRect(), sections })
    }
    return targets
  }

  function findTarget(x, y) {
    // Measured at the first move: a press that only selects needs none.
    dropTargets ??= measureDropTargets()
    const contains = (r) => x >= r.left && x <= r.right && y >= r.top && y <= r.bottom
    if (dropTargets.some((t) => t.sections.some(contains))) {
      for (const el of document.elementsFromPoint(x, y)) {
        if (!el.hasAttribute('data-section-id')) continue
        const found = acceptedContainer(el.closest('.rendered-component'))
        if (found) return { ...found, section: el }
      }
    }
    for (const { wrapper, rect: r } of dropTargets) {
      const m = Math.min(10, r.width * 0.1)
      if (x < r.left + m || x > r.right - m || y < r.top + m || y > r.bottom - m) continue
      const found = acceptedContainer(wrapper)
      if (found) return { ...found, section: null }
    }
    return null
  }

  function unmarkLast(cache) {
    cache.lastHoveredContainer?.classList.remove('drag-over-container')
    cache.lastHoveredSection?.classList.remove('drag-hover', 'drag-active')
  }

  function start(event, fromHandle) {
    const node = nodeRef.value
    pressed = true
    isBeingDragged.value = true
    store.setDraggingState(true)
    const parent = store.findParentComponent(store.canvasComponents, node.id)
    const entry = options.findComponentContainer?.(node.id) ?? null
    const rect = elementRef.value.getBoundingClientRect()
    const dx = event.clientX - rect.left
    const dy = event.clientY - rect.top
    const inside = dx >= 0 && dx <= rect.width && dy >= 0 && dy <= rect.height
    grab = fromHandle || inside ? { x: dx, y: dy } : { x: rect.width / 2, y: rect.height / 2 }
    dropTargets = null
    const canvas = document.querySelector('.canvas-content')
    dragCache.value = {
      canvasRect: canvas?.getBoundingClientRect() ?? null,
      canvasWidth: canvas?.scrollWidth ?? 0,
      canvasHeight: canvas?.scrollHeight ?? 0,
      componentWidth: rect.width,
      componentHeight: rect.height,
      initialParentId: parent?.id ?? null,
      hoveredContainerId: null,
      hoveredContainerRect: null,
      lastParentId: parent?.id ?? null,
      mouseStartX: event.clientX,
      mouseStartY: event.clientY,
      initialContainerId: entry?.containerId ?? null,
      initialContainerSection: entry?.sectionId ?? null,
      moved: false
    }
    dragPreviewStyle.value = {
      ...PREVIEW_LOOK, position: 'absolute', left: '0px', top: '0px',
      width: node.style?.width ?? `${rect.width}px`, height: node.style?.height ?? `${rect.height}px`,
      zIndex: '9999', display: 'none'
    }
    document.addEventListener('mousemove', onMove)
    document.addEventListener('mouseup', onUp, true)
    send('global-drag-start', { componentId: node.id })
    alignmentGuideService.startDrag(node.id)
    if (store.selectedComponentId !== node.id) store.selectComponent(node.id)
    options.onDragStart?.(event)
  }

  function handleMouseDown(event) {
    const node = nodeRef.value
    const target = event.target
    if (target.classList?.contains('resize-handle')) return
    if (store.isComponentLocked(node.id)) return
    if (node.type === 'el-radio' || node.type === 'el-checkbox') return
    // A Ctrl or Meta press picks nodes, which its click toggles: it neither drags nor selects.
    if (event.ctrlKey || event.metaKey) return
    const wrapper = elementRef.value
    if (wrapper?.contains(target) && !target.closest('.drag-handle') && target.closest(INTERACTIVE_SELECTOR)) {
      if (store.selectedComponentId !== node.id) store.selectComponent(node.id)
      return
    }
    start(event, false)
    event.preventDefault()
    event.stopPropagation()
  }

  function handleDragHandleMouseDown(event) {
    event.preventDefault()
    event.stopPropagation()
    start(event, true)
  }

  function onMove(event) {
    const cache = dragCache.value
    if (!pressed || !cache) return
    Object.assign(cache, { lastMouseX: event.clientX, lastMouseY: event.clientY, mouseX: event.clientX, mouseY: event.clientY, moved: true })
    unmarkLast(cache)
    const target = findTarget(event.clientX, event.clientY)
    cache.lastHoveredContainer = null
    cache.lastHoveredSection = null
    if (target) {
      if (target.section) {
        const own = store.findParentComponent(store.canvasComponents, nodeId())?.id === target.id
        target.section.classList.add(own ? 'drag-active' : 'drag-hover')
        cache.lastHoveredSection = target.section
      }
      target.wrapper.classList.add('drag-over-container')
      cache.lastHoveredContainer = target.wrapper
    }
    cache.lastParentId = cache.hoveredContainerId
    cache.hoveredContainerId = target?.id ?? null
    cache.hoveredContainerRect = target ? target.wrapper.getBoundingClientRect() : null

    if (!isDraggingPreview.value && Math.hypot(event.clientX - cache.mouseStartX, event.clientY - cache.mouseStartY) >= 1) {
      isDraggingPreview.value = true
    }
    const canvas = document.querySelector('.canvas-content')
    if (isDraggingPreview.value && canvas) {
      const c = canvasOrigin(canvas)
      const rect = {
        left: Math.max(0, event.clientX - c.left - grab.x + canvas.scrollLeft),
        top: Math.max(0, event.clientY - c.top - grab.y + canvas.scrollTop),
        width: cache.componentWidth || 100,
        height: cache.componentHeight || 32
      }
      const style = (r) => ({
        ...PREVIEW_LOOK, position: 'absolute', left: `${r.left}px`, top: `${r.top}px`,
        width: `${r.width}px`, height: `${r.height}px`, zIndex: '99999', display: 'block'
      })
      dragPreviewStyle.value = style(rect)
      send('global-drag-update', { previewStyle: dragPreviewStyle.value })
      const suggestion = alignmentGuideService.updateDragPosition(rect, store.canvasComponents)
      dragPreviewStyle.value = style({ ...rect, ...suggestion })
      send('global-drag-update', { previewStyle: dragPreviewStyle.value })
    }
    options.onDragMove?.(event, cache)
  }

  function place(cache, event) {
    const x0 = cache.lastMouseX
    const y0 = cache.lastMouseY
    const wrapper = cache.hoveredContainerId
      ? document.querySelector(`[data-component-id="${CSS.escape(cache.hoveredContainerId)}"]`)
      : null
    // A child named after a section its container doesn't carry would not be drawn.
    const section = wrapper ? landingSection(wrapper, event.clientX, event.clientY) : null
    if (wrapper && !section) return
    cache.targetSectionId = section?.getAttribute('data-section-id') ?? null
    const canvas = document.querySelector('.canvas-content')
    let x
    let y
    // Where the frame's origin lies in canvas coordinates, the guides' frame.
    let frameOffset = { left: 0, top: 0 }
    const inCanvas = (r, scrollLeft, scrollTop) => {
      const c = canvas ? canvasOrigin(canvas) : { left: 0, top: 0 }
      return { left: r.left - c.left + (canvas?.scrollLeft ?? 0) - scrollLeft, top: r.top - c.top + (canvas?.scrollTop ?? 0) - scrollTop }
    }
    if (section) {
      const s = section.getBoundingClientRect()
      const scroll = { left: Math.max(0, section.scrollLeft), top: Math.max(0, section.scrollTop) }
      x = Math.max(0, x0 - s.left - grab.x) + scroll.left
      y = Math.max(0, y0 - s.top - grab.y) + scroll.top
      frameOffset = inCanvas(s, scroll.left, scroll.top)
    } else {
      const frame = wrapper ?? canvas
      const f = wrapper ? wrapper.getBoundingClientRect() : canvas ? canvasOrigin(canvas) : { left: 0, top: 0 }
      const scroll = (v) => (wrapper ? Math.max(0, v) : v)
      x = Math.max(0, x0 - f.left - grab.x + scroll(frame?.scrollLeft ?? 0))
      y = Math.max(0, y0 - f.top - grab.y + scroll(frame?.scrollTop ?? 0))
      if (wrapper) frameOffset = inCanvas(f, scroll(wrapper.scrollLeft), scroll(wrapper.scrollTop))
    }
    if (cache.componentWidth && cache.componentHeight) {
      const suggestion = alignmentGuideService.updateDragPosition({
        left: x + frameOffset.left, top: y + frameOffset.top, width: cache.componentWidth, height: cache.componentHeight
      }, store.canvasComponents)
      if (suggestion.left !== undefined) x = suggestion.left - frameOffset.left
      if (suggestion.top !== undefined) y = suggestion.top - frameOffset.top
    }
    const g = store.gridSize
    cache.exactPosition = { left: snapToGrid(x, g), top: snapToGrid(y, g) }
    const style = { ...nodeRef.value.style, left: `${cache.exactPosition.left}px`, top: `${cache.exactPosition.top}px` }
    const id = nodeId()
    if (cache.initialParentId !== cache.hoveredContainerId) {
      store.moveComponent(id, cache.hoveredContainerId, style, cache.targetSectionId)
    } else {
      store.updateComponentStyle(id, style)
    }
  }

  function onUp(event) {
    const cache = dragCache.value
    if (!pressed || !cache) return
    const id = nodeId()
    isDraggingPreview.value = false
    for (const el of document.querySelectorAll('.drag-over-container')) el.classList.remove('drag-over-container')
    if (cache.moved) place(cache, event)
    options.onDragEnd?.(event, cache)
    pressed = false
    isBeingDragged.value = false
    store.setDraggingState(false)
    unmarkLast(cache)
    unmarkAll()
    dragCache.value = null
    dropTargets = null
    // A press that moved nothing is a click: its node stays selected, rather
    // than its property editor being taken down and set up again.
    if (cache.moved) store.selectComponent(null)
    send('drag-operation-end', { componentId: id, timestamp: Date.now() })
    send('global-drag-end', { componentId: id })
    alignmentGuideService.endDrag()
    cleanupMouseListeners()
    event.preventDefault()
    event.stopImmediatePropagation()
    // The second look only fills a selection that something cleared; one the
    // user made meanwhile (a Ctrl+click right after) stays.
    setTimeout(() => {
      store.selectComponent(id)
      setTimeout(() => {
        if (store.selectedComponentId === null && !store.isMultiSelectMode) store.selectComponent(id)
      }, 50)
    }, 10)
  }

  function cleanupMouseListeners() {
    document.removeEventListener('mousemove', onMove)
    document.removeEventListener('mouseup', onUp, true)
  }

  return { isBeingDragged, isDraggingPreview, dragPreviewStyle, handleMouseDown, handleDragHandleMouseDown, cleanupMouseListeners, dragCache }
}
