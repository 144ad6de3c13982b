import { parsePx } from '@/utils/length.js'
import { colorWithOpacity } from '@/utils/colorOpacity.js'

export const MIN_COMPONENT_SIZE = 30
export const MIN_WINDOW_SIZE = 100
export const FALLBACK_DROP_SIZE = Object.freeze({ width: 300, height: 200 })

// Math.round sends an exact half towards the higher multiple, also below zero;
// `|| 0` keeps a "-0px" out of the styles.
export const snapToGrid = (value, grid) => Math.round(value / grid) * grid || 0

export const INTERACTIVE_TYPES = new Set([
  'el-button', 'el-input', 'el-radio', 'el-checkbox', 'el-select', 'el-switch', 'el-slider',
  'el-color-picker', 'el-date-picker', 'el-time-picker', 'el-rate', 'el-table', 'button'
])
const SERVICE_TYPES = new Set(['messagebox', 'notification', 'loading'])
export const isServiceNode = (node) => node?.props?.isServiceComponent === true || SERVICE_TYPES.has(node?.type)

export const RESIZE_DIRECTIONS = ['n', 'ne', 'e', 'se', 's', 'sw', 'w', 'nw']

// The node a palette drop makes, before the store gives it id and defaults.
export function droppedNode(data, point, grid, config, isContainer) {
  const size = config?.defaultSize
  const sized = size && size.width && size.height
  if (!sized) {
    console.log(data.name
      ? `[DropAddOnCanvas] 组件 ${data.name} 没有有效的默认尺寸配置，使用统一默认值 300x200`
      : '[DropAddOnCanvas] 未知组件类型，使用默认尺寸 300x200')
  }
  const { width, height } = sized ? size : FALLBACK_DROP_SIZE
  const defaults = data.defaultProps ?? {}
  const node = {
    type: data.type,
    props: { ...defaults },
    style: {
      position: 'absolute',
      left: `${snapToGrid(point.x, grid)}px`,
      top: `${snapToGrid(point.y, grid)}px`,
      width: `${width}px`,
      height: `${height}px`
    }
  }
  if (isContainer) node.children = []
  if (defaults._isDatabaseComponent === true) {
    node.props._isDatabaseComponent = true
    node.props._databaseId = defaults._databaseId
  }
  return node
}

export const DEFAULT_WINDOW_LOOK = Object.freeze({
  background: '#ffffff',
  borderRadius: '4px',
  border: '1px solid #cccccc',
  boxShadow: '0 4px 12px rgba(0, 0, 0, 0.1)'
})

const missing = (value) => value === undefined || value === null || value === ''

// The stored look of a window as inline style of the canvas content, the one
// rule for the canvas and its settings: a missing opacity is opaque and a
// missing corner radius 4 px, while a stored 0 means 0.
export function windowLook(style = {}) {
  const look = {}
  if (style.backgroundColor) look.backgroundColor = colorWithOpacity(style.backgroundColor, missing(style.opacity) ? 100 : style.opacity)
  if (style.backgroundImage) {
    Object.assign(look, {
      backgroundImage: `url(${style.backgroundImage})`,
      backgroundRepeat: style.backgroundRepeat || 'no-repeat',
      backgroundSize: style.backgroundSize || 'auto',
      backgroundPosition: style.backgroundPosition || 'center center'
    })
  } else {
    look.backgroundImage = 'none'
  }
  look.borderRadius = `${missing(style.borderRadius) ? 4 : style.borderRadius}px`
  look.boxShadow = style.borderWidth > 0 ? `inset 0 0 0 ${style.borderWidth}px ${style.borderColor || '#cccccc'}` : 'none'
  return look
}

export function resizedRect(direction, { left, top, width, height }, dx, dy) {
  const next = { left, top, width, height }
  if (direction.includes('e')) next.width = Math.max(MIN_COMPONENT_SIZE, width + dx)
  if (direction.includes('w')) {
    const d = Math.min(width - MIN_COMPONENT_SIZE, dx)
    next.width = width - d
    next.left = left + d
  }
  if (direction.includes('s')) next.height = Math.max(MIN_COMPONENT_SIZE, height + dy)
  if (direction.includes('n')) {
    const d = Math.min(height - MIN_COMPONENT_SIZE, dy)
    next.height = height - d
    next.top = top + d
  }
  return next
}

// The style a resize writes: only the edges the grip moves change, so an east
// grip changes the width alone, whatever the guides suggest for the others;
// each changed value lies on the grid.
export function resizedStyle(direction, rect, grid) {
  const moves = {
    left: direction.includes('w'),
    top: direction.includes('n'),
    width: direction.includes('e') || direction.includes('w'),
    height: direction.includes('n') || direction.includes('s')
  }
  const style = {}
  for (const key of Object.keys(moves)) {
    if (moves[key] && rect[key] !== undefined) style[key] = `${snapToGrid(rect[key], grid)}px`
  }
  return style
}

// The window keeps its place: a west or north grip drawn outwards grows it
// to the right or downwards.
export function resizedWindow(direction, { width, height }, dx, dy, grid) {
  let w = width
  let h = height
  if (direction.includes('e')) w = Math.max(MIN_WINDOW_SIZE, width + dx)
  if (direction.includes('w')) w = Math.max(MIN_WINDOW_SIZE, width - dx)
  if (direction.includes('s')) h = Math.max(MIN_WINDOW_SIZE, height + dy)
  if (direction.includes('n')) h = Math.max(MIN_WINDOW_SIZE, height - dy)
  return { width: snapToGrid(w, grid), height: snapToGrid(h, grid) }
}

export const arrowStep = (event, grid) => (event.shiftKey ? 10 : event.ctrlKey ? grid : 1)

export const ARROWS = {
  ArrowLeft: { axis: 'left', sign: -1 },
  ArrowRight: { axis: 'left', sign: 1 },
  ArrowUp: { axis: 'top', sign: -1 },
  ArrowDown: { axis: 'top', sign: 1 }
}

// One axis of an arrow move against a suggested guide S: a step off the guide
// is free, a node farther than a step jumps onto it when the key brings it nearer.
export function keyboardSnap(current, next, suggested, step, sign) {
  if (suggested === undefined) return next
  const d = Math.abs(current - suggested)
  const leaving = sign < 0 ? next < suggested : sign > 0 ? next > suggested : false
  if (d <= step && leaving) return next
  if (d > step && Math.abs(next - suggested) <= d) return suggested
  return next
}

export function nodeBox(style = {}) {
  return {
    left: parsePx(style.left),
    top: parsePx(style.top),
    width: parsePx(style.width) || 100,
    height: parsePx(style.height) || 32
  }
}

// The group frame's label, in the frame's inner coordinates (those of the
// group's bounds): 28 px above the frame where it stays in the window and
// covers no node outside the group, else just below the frame; when neither is
// free, the first of them the window shows, and only when the group fills the
// window's height, inside the frame's top edge.
const GROUP_LABEL_TOPS = [() => -28, (b) => b.height + 6]
const GROUP_LABEL_INSIDE_TOP = 2
const overlaps = (a, b) => a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height

export function groupLabelTop(bounds, label, windowHeight, obstacles) {
  const places = GROUP_LABEL_TOPS.map((at) => {
    const top = at(bounds)
    const rect = { left: bounds.left, top: bounds.top + top, width: label.width, height: label.height }
    const shown = rect.top >= 0 && rect.top + rect.height <= windowHeight
    return { top, shown, free: shown && !obstacles.some((o) => overlaps(rect, o)) }
  })
  return (places.find((p) => p.free) ?? places.find((p) => p.shown))?.top ?? GROUP_LABEL_INSIDE_TOP
}
