// The geometry of the debug canvas: dragging and resizing the component frame
// (on a 10 px grid, kept inside the canvas) and resizing the canvas itself.

export const GRID = 10
export const MIN_FRAME = { width: 50, height: 30 }
export const MIN_CANVAS = { width: 400, height: 300 }

const snap = (value) => Math.round(value / GRID) * GRID
const clamp = (value, low, high) => Math.min(Math.max(value, low), Math.max(low, high))

export function draggedPosition(mouse, offset, frame, canvas) {
  return {
    x: clamp(snap(mouse.x - offset.x), 0, canvas.width - frame.width),
    y: clamp(snap(mouse.y - offset.y), 0, canvas.height - frame.height)
  }
}

// `start` is the frame ({x, y, width, height}) when the handle was pressed.
export function resizedFrame(direction, start, dx, dy, canvas) {
  let { x, y, width, height } = start
  if (direction.includes('e')) width = Math.max(MIN_FRAME.width, start.width + dx)
  if (direction.includes('w')) {
    const d = Math.min(start.width - MIN_FRAME.width, dx)
    width = start.width - d
    x = start.x + d
  }
  if (direction.includes('s')) height = Math.max(MIN_FRAME.height, start.height + dy)
  if (direction.includes('n')) {
    const d = Math.min(start.height - MIN_FRAME.height, dy)
    height = start.height - d
    y = start.y + d
  }
  width = snap(width)
  height = snap(height)
  return { width, height, x: clamp(snap(x), 0, canvas.width - width), y: clamp(snap(y), 0, canvas.height - height) }
}

export function resizedCanvas(direction, start, dx, dy) {
  let { width, height } = start
  if (direction.includes('e')) width = Math.max(MIN_CANVAS.width, start.width + dx)
  if (direction.includes('w')) width = Math.max(MIN_CANVAS.width, start.width - dx)
  if (direction.includes('s')) height = Math.max(MIN_CANVAS.height, start.height + dy)
  if (direction.includes('n')) height = Math.max(MIN_CANVAS.height, start.height - dy)
  return { width, height }
}

export const HANDLE_DIRECTIONS = ['nw', 'n', 'ne', 'w', 'e', 'sw', 's', 'se']

export const CANVAS_SIZES = [
  { command: '800x600', label: '800 × 600', width: 800, height: 600 },
  { command: '1024x768', label: '1024 × 768', width: 1024, height: 768 },
  { command: '1200x800', label: '1200 × 800', width: 1200, height: 800 },
  { command: '1400x900', label: '1400 × 900', width: 1400, height: 900 }
]
