const TAG = '[AlignmentGuideService]'

const MOVE_X_CHECKS = [
  ['left', 'left', 'left'],
  ['right', 'right', 'right'],
  ['center', 'centerX', 'centerX'],
  ['left-right', 'left', 'right'],
  ['right-left', 'right', 'left']
]
const MOVE_Y_CHECKS = [
  ['top', 'top', 'top'],
  ['bottom', 'bottom', 'bottom'],
  ['center', 'centerY', 'centerY'],
  ['top-bottom', 'top', 'bottom'],
  ['bottom-top', 'bottom', 'top']
]
const RESIZE_EDGES = {
  n: ['top'], s: ['bottom'], w: ['left'], e: ['right'],
  nw: ['top', 'left'], ne: ['top', 'right'], sw: ['bottom', 'left'], se: ['bottom', 'right']
}
const RESIZE_TARGETS = {
  left: ['vertical', ['left', 'right', 'centerX']],
  right: ['vertical', ['left', 'right', 'centerX']],
  top: ['horizontal', ['top', 'bottom', 'centerY']],
  bottom: ['horizontal', ['top', 'bottom', 'centerY']]
}
// How the winning line of a move becomes the moving rectangle's left or top.
const MOVE_SNAP = {
  left: (v) => v, 'left-right': (v) => v, top: (v) => v, 'top-bottom': (v) => v,
  right: (v, size) => v - size, 'right-left': (v, size) => v - size,
  bottom: (v, size) => v - size, 'bottom-top': (v, size) => v - size,
  center: (v, size) => v - size / 2
}
const OPERATIONS = { drag: 'draggedComponent', resize: 'resizedComponent', keyboard: 'keyboardMovedComponent' }

export function edgesOf({ left, top, width, height }) {
  return { left, top, width, height, right: left + width, bottom: top + height, centerX: left + width / 2, centerY: top + height / 2 }
}

function findInTree(list, id) {
  for (const node of list ?? []) {
    if (node.id === id) return node
    const found = findInTree(node.children, id)
    if (found) return found
  }
  return null
}

function findHolder(list, id) {
  for (const node of list ?? []) {
    if (node.children?.some((child) => child.id === id)) return node
    const found = findHolder(node.children, id)
    if (found) return found
  }
  return null
}

// Node offsets count from the window's padding edge, inside its border.
export function canvasOrigin(canvas) {
  const r = canvas.getBoundingClientRect()
  return { left: r.left + canvas.clientLeft, top: r.top + canvas.clientTop }
}

const elementOf = (id) => document.querySelector(`[data-component-id="${CSS.escape(id)}"]`)

export class AlignmentGuideService {
  constructor() {
    this.guides = new Map()
    this.threshold = 5
    this.guideContainer = null
    this.isEnabled = true
    this.draggedComponent = null
    this.resizedComponent = null
    this.resizeDirection = null
    this.keyboardMovedComponent = null
    this.canvasElement = null
    this.mode = 'idle'
    this.measured = null
    this.createGuideContainer()
  }

  createGuideContainer() {
    const el = document.createElement('div')
    el.className = 'alignment-guides-container'
    // Its own layer: a guide shown or taken away across a large window then
    // repaints the guides alone, not every node under the line.
    Object.assign(el.style, {
      position: 'absolute', top: '0', left: '0', width: '100%', height: '100%',
      pointerEvents: 'none', zIndex: '9998', overflow: 'hidden', willChange: 'transform'
    })
    this.guideContainer = el
    this.attachToCanvas()
  }

  attachToCanvas() {
    const canvas = document.querySelector('.canvas-content')
    if (!canvas || canvas.querySelector('.alignment-guides-container')) return
    canvas.appendChild(this.guideContainer)
    this.canvasElement = canvas
    console.log(`${TAG} 辅助线容器已附加到画布`)
  }

  setThreshold(px) {
    this.threshold = px
  }

  setEnabled(flag) {
    this.isEnabled = flag
    if (!flag) this.clearGuides()
  }

  begin(mode, id, log) {
    if (!this.isEnabled) return
    this.mode = mode
    this.draggedComponent = null
    this.resizedComponent = null
    this.resizeDirection = null
    this.keyboardMovedComponent = null
    this[OPERATIONS[mode]] = id
    this.measured = null
    this.clearGuides()
    if (!this.guideContainer || !this.guideContainer.isConnected) this.createGuideContainer()
    console.log(`${TAG} ${log}`, id)
  }

  startDrag(id) {
    this.begin('drag', id, '开始拖拽:')
  }

  startKeyboardMove(id) {
    this.begin('keyboard', id, '开始键盘移动:')
  }

  startResize(id, direction) {
    this.begin('resize', id, '开始调整大小:')
    if (this.mode === 'resize' && this.resizedComponent === id) this.resizeDirection = direction
  }

  answering(mode) {
    return this.isEnabled && this.mode === mode && this[OPERATIONS[mode]] != null
  }

  updateMove(mode, rect, components) {
    if (!this.answering(mode)) return {}
    const alignments = this.detectDragAlignments(rect, this.getOtherComponentsRects(components))
    this.showGuides(alignments)
    return this.getDragAlignmentSuggestion(rect, alignments)
  }

  updateDragPosition(rect, components = []) {
    return this.updateMove('drag', rect, components)
  }

  updateKeyboardPosition(rect, components = []) {
    return this.updateMove('keyboard', rect, components)
  }

  updateResizePosition(rect, components = []) {
    if (!this.answering('resize')) return {}
    const alignments = this.detectResizeAlignments(rect, this.getOtherComponentsRects(components))
    this.showGuides(alignments)
    return this.getResizeAlignmentSuggestion(rect, alignments)
  }

  getOtherComponentsRects(components) {
    const id = this.draggedComponent ?? this.resizedComponent ?? this.keyboardMovedComponent
    if (id == null) {
      console.warn(`${TAG} 没有当前操作的组件`)
      return []
    }
    // Other top-level nodes stay where they are for the whole operation, so
    // they are measured once; the moves of one operation find them at once.
    const measured = this.measured
    if (measured?.components === components && measured.id === id && measured.count === components.length) return measured.rects
    const node = this.findComponentInComponents(components, id)
    if (!node || !elementOf(id)) {
      console.warn(`${TAG} 无法找到当前操作组件信息:`, id)
      return []
    }
    const container = this.findComponentContainer(components, id)
    // A section's neighbours and its container may change size with the node: measured every time.
    if (container) {
      return this.measureRects([...this.getSiblingComponentsInContainer(components, container, node.targetSectionId, id).map((n) => n.id), container.id])
    }
    const rects = this.measureRects(components.filter((n) => n.id !== id && !n.targetSectionId).map((n) => n.id))
    this.measured = { components, id, count: components.length, rects }
    console.log(`${TAG} 找到对齐目标组件数量:`, rects.length)
    return rects
  }

  // One pass over the page: one look-up table of node elements and one canvas origin.
  measureRects(ids) {
    const elements = new Map()
    for (const el of document.querySelectorAll('[data-component-id]')) {
      const id = el.getAttribute('data-component-id')
      if (!elements.has(id)) elements.set(id, el)
    }
    const canvas = this.canvasElement
    const origin = canvas ? canvasOrigin(canvas) : { left: 0, top: 0 }
    const scroll = { left: canvas?.scrollLeft ?? 0, top: canvas?.scrollTop ?? 0 }
    return ids.filter((id) => elements.has(id)).map((id) => {
      const box = elements.get(id).getBoundingClientRect()
      return { id, ...edgesOf({ left: box.left - origin.left + scroll.left, top: box.top - origin.top + scroll.top, width: box.width, height: box.height }) }
    })
  }

  getComponentRect(id) {
    return this.measureRects([id])[0] ?? null
  }

  findComponentInComponents(components, id) {
    return findInTree(components, id)
  }

  findComponentContainer(components, id) {
    const holder = findHolder(components, id)
    return holder ? { id: holder.id, data: holder, element: elementOf(holder.id) } : null
  }

  getSiblingComponentsInContainer(components, container, sectionId, id) {
    return (container.data.children ?? []).filter((n) => n.targetSectionId === sectionId && n.id !== id)
  }

  detectDragAlignments(rect, targets) {
    const moving = edgesOf(rect)
    const found = []
    for (const target of targets) {
      for (const match of this.checkVerticalAlignment(moving, target)) found.push(match)
      for (const match of this.checkHorizontalAlignment(moving, target)) found.push(match)
    }
    return found
  }

  matchMove(type, checks, moving, target) {
    const found = []
    for (const [subType, own, theirs] of checks) {
      if (Math.abs(moving[own] - target[theirs]) <= this.threshold) {
        found.push({ type, subType, position: target[theirs], componentId: target.id, snapValue: target[theirs] })
      }
    }
    return found
  }

  checkVerticalAlignment(moving, target) {
    return this.matchMove('vertical', MOVE_X_CHECKS, moving, target)
  }

  checkHorizontalAlignment(moving, target) {
    return this.matchMove('horizontal', MOVE_Y_CHECKS, moving, target)
  }

  detectResizeAlignments(rect, targets) {
    const moving = edgesOf(rect)
    const edges = RESIZE_EDGES[this.resizeDirection] ?? []
    const found = []
    for (const target of targets) {
      for (const edge of edges) found.push(...this.checkResizeAlignment(moving, target, edge))
    }
    return found
  }

  checkResizeAlignment(moving, target, edge) {
    return RESIZE_TARGETS[edge][0] === 'vertical'
      ? this.checkResizeVerticalAlignment(moving, target, edge)
      : this.checkResizeHorizontalAlignment(moving, target, edge)
  }

  matchResize(type, moving, target, edge) {
    return RESIZE_TARGETS[edge][1]
      .filter((theirs) => Math.abs(moving[edge] - target[theirs]) <= this.threshold)
      .map((theirs) => ({
        type, subType: `${edge}-${theirs}`, position: target[theirs], componentId: target.id,
        snapValue: target[theirs], resizeEdge: edge
      }))
  }

  checkResizeVerticalAlignment(moving, target, edge) {
    return this.matchResize('vertical', moving, target, edge)
  }

  checkResizeHorizontalAlignment(moving, target, edge) {
    return this.matchResize('horizontal', moving, target, edge)
  }

  // Lines that stay in place are kept, so a move redraws only the lines that change.
  showGuides(alignments) {
    if (!this.guideContainer) return
    const wanted = new Map()
    for (const { type, position } of alignments) wanted.set(`guide-${type}-${position}`, { type, position })
    for (const [key, line] of this.guides) {
      if (wanted.has(key)) continue
      line.remove()
      this.guides.delete(key)
    }
    for (const [key, { type, position }] of wanted) {
      if (this.guides.has(key)) continue
      const line = this.createGuideLine(type, position)
      this.guideContainer.appendChild(line)
      this.guides.set(key, line)
    }
  }

  createGuideLine(type, position) {
    const line = document.createElement('div')
    line.className = `alignment-guide alignment-guide-${type}`
    Object.assign(line.style, {
      position: 'absolute', backgroundColor: '#ff6b6b', pointerEvents: 'none', zIndex: '9999',
      opacity: '0.8', boxShadow: '0 0 2px rgba(255, 107, 107, 0.5)'
    })
    Object.assign(line.style, type === 'vertical'
      ? { left: `${position}px`, top: '0', width: '1px', height: '100%' }
      : { left: '0', top: `${position}px`, width: '100%', height: '1px' })
    return line
  }

  getDragAlignmentSuggestion(rect, alignments) {
    const suggestion = {}
    const nearest = (type, from) => alignments
      .filter((a) => a.type === type)
      .reduce((best, a) => (best && Math.abs(best.snapValue - from) <= Math.abs(a.snapValue - from) ? best : a), null)
    const vertical = nearest('vertical', rect.left)
    if (vertical) suggestion.left = MOVE_SNAP[vertical.subType](vertical.snapValue, rect.width)
    const horizontal = nearest('horizontal', rect.top)
    if (horizontal) suggestion.top = MOVE_SNAP[horizontal.subType](horizontal.snapValue, rect.height)
    return suggestion
  }

  getResizeAlignmentSuggestion(rect, alignments) {
    const suggestion = {}
    for (const { resizeEdge, snapValue } of alignments) {
      if (resizeEdge === 'left') Object.assign(suggestion, { left: snapValue, width: rect.left + rect.width - snapValue })
      else if (resizeEdge === 'right') suggestion.width = snapValue - rect.left
      else if (resizeEdge === 'top') Object.assign(suggestion, { top: snapValue, height: rect.top + rect.height - snapValue })
      else if (resizeEdge === 'bottom') suggestion.height = snapValue - rect.top
    }
    return suggestion
  }

  clearGuides() {
    for (const line of this.guides.values()) line.remove()
    this.guides.clear()
  }

  finish(mode, log) {
    this.mode = 'idle'
    this[OPERATIONS[mode]] = null
    this.measured = null
    if (mode === 'resize') this.resizeDirection = null
    this.clearGuides()
    console.log(`${TAG} ${log}`)
  }

  endDrag() {
    this.finish('drag', '结束拖拽')
  }

  endResize() {
    this.finish('resize', '结束调整大小')
  }

  endKeyboardMove() {
    this.finish('keyboard', '结束键盘移动')
  }

  destroy() {
    this.clearGuides()
    this.guideContainer?.remove()
    this.mode = 'idle'
    this.guideContainer = null
    this.canvasElement = null
    this.measured = null
    this.draggedComponent = null
    this.resizedComponent = null
    this.resizeDirection = null
    this.keyboardMovedComponent = null
  }

  updateCanvasReference() {
    this.canvasElement = document.querySelector('.canvas-content')
    if (!this.canvasElement || this.canvasElement.querySelector('.alignment-guides-container')) return
    if (!this.guideContainer) {
      this.createGuideContainer()
      if (this.guideContainer.isConnected) return
    }
    this.canvasElement.appendChild(this.guideContainer)
  }
}

export const alignmentGuideService = new AlignmentGuideService()
export default alignmentGuideService
