// The ".ovproject" document: JSON with 2-space indentation, keys in a fixed
// order.
import { deepClone } from '@/utils/deepClone'

export const PROJECT_EXTENSION = '.ovproject'
export const PROJECT_FILE_VERSION = '1.0.0'
export const IMPORTED_PROJECT_NAME = '导入的项目'
const DEFAULT_AUTO_SAVE_MINUTES = 5

export function buildProjectFile({ projectName, canvasList, autoSaveInterval, createdAt, updatedAt = new Date() }) {
  const document = {
    version: PROJECT_FILE_VERSION,
    projectName,
    canvasList: deepClone(canvasList),
    settings: { autoSave: autoSaveInterval > 0, autoSaveInterval: autoSaveInterval / 60000 },
    createdAt,
    updatedAt
  }
  return JSON.stringify(document, null, 2)
}

// "demo.ovproject" in any folder names the project "demo".
export function projectNameFromPath(path) {
  return path.split(/[\\/]/).pop().replace(PROJECT_EXTENSION, '')
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)
const isSize = (value) => Number.isFinite(value)

// Deeper trees than any window is built of are refused: the copies and walks
// of the tree recurse, and a hostile file must not overflow them.
export const MAX_NODE_DEPTH = 100

const isText = (value) => typeof value === 'string' && value !== ''
const isOptionalObject = (value) => value === undefined || isObject(value)

function isValidNodeShape(node) {
  return (
    isObject(node) &&
    isText(node.id) &&
    isText(node.type) &&
    isOptionalObject(node.style) &&
    isOptionalObject(node.props) &&
    (node.children === undefined || Array.isArray(node.children))
  )
}

// Walks with a stack of its own, so a file nested past the limit is refused
// instead of overflowing the check itself.
function areValidNodes(nodes) {
  const pending = [{ nodes, depth: 1 }]
  while (pending.length > 0) {
    const { nodes: list, depth } = pending.pop()
    if (depth > MAX_NODE_DEPTH) return false
    for (const node of list) {
      if (!isValidNodeShape(node)) return false
      if (node.children?.length) pending.push({ nodes: node.children, depth: depth + 1 })
    }
  }
  return true
}

function isValidCanvas(canvas) {
  return (
    isObject(canvas) &&
    isText(canvas.id) &&
    Array.isArray(canvas.components) &&
    isObject(canvas.canvasSize) &&
    isSize(canvas.canvasSize.width) &&
    isSize(canvas.canvasSize.height) &&
    isOptionalObject(canvas.canvasStyle) &&
    areValidNodes(canvas.components)
  )
}

// Minutes of auto-save the file asks for, or undefined to keep the current
// setting.
function autoSaveMinutesOf(settings) {
  if (!isObject(settings)) return undefined
  if (settings.autoSave !== true) return 0
  return settings.autoSaveInterval || DEFAULT_AUTO_SAVE_MINUTES
}

// Checks the whole document before anything is opened, so a bad file leaves
// the open project as it is. Gives {value} or {error: "syntax" | "shape"}.
export function parseProjectFile(text, { fallbackName = IMPORTED_PROJECT_NAME } = {}) {
  let data
  try {
    data = JSON.parse(text.replace(/^\uFEFF/, ''))
  } catch (cause) {
    return { error: 'syntax', cause }
  }
  if (!isObject(data) || !Array.isArray(data.canvasList)) return { error: 'shape' }
  const ids = new Set()
  for (const canvas of data.canvasList) {
    if (!isValidCanvas(canvas) || ids.has(canvas.id)) return { error: 'shape' }
    ids.add(canvas.id)
  }
  return {
    value: {
      projectName: data.projectName || fallbackName,
      canvasList: data.canvasList,
      autoSaveMinutes: autoSaveMinutesOf(data.settings),
      updatedAt: data.updatedAt ? new Date(data.updatedAt) : new Date()
    }
  }
}
