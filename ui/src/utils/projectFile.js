// The ".ovproject" document: JSON with 2-space indentation, keys in a fixed
// order.
import { toRaw } from 'vue'
import { pause } from '@/utils/pause.js'

export const PROJECT_EXTENSION = '.ovproject'
export const PROJECT_FILE_VERSION = '1.0.0'
export const IMPORTED_PROJECT_NAME = '导入的项目'
const DEFAULT_AUTO_SAVE_MINUTES = 5
const INDENT = '  '
// Work of one slice of a save in slices, short enough to leave a frame its time.
const SLICE_MS = 8

function projectDocument({ projectName, autoSaveInterval, createdAt, updatedAt = new Date() }, canvasList) {
  return {
    version: PROJECT_FILE_VERSION,
    projectName,
    canvasList,
    settings: { autoSave: autoSaveInterval > 0, autoSaveInterval: autoSaveInterval / 60000 },
    createdAt,
    updatedAt
  }
}

// Straight from the raw tree: read through the store's proxies the same
// text would take several times as long.
export function buildProjectFile(fields) {
  return JSON.stringify(projectDocument(fields, toRaw(fields.canvasList)), null, 2)
}

// JSON.stringify's own layout, for a value written at `indent`; undefined
// where JSON.stringify leaves the member out.
function valueText(value, indent) {
  const text = JSON.stringify(value, null, 2)
  return text === undefined ? undefined : text.replaceAll('\n', `\n${indent}`)
}

// The texts below are strings or lists of pieces written one after another,
// so that a large document is never joined into one string.
function objectText(members, indent) {
  const shown = members.filter(([, text]) => text !== undefined)
  if (shown.length === 0) return '{}'
  const inner = indent + INDENT
  const pieces = ['{\n']
  shown.forEach(([key, text], at) => pieces.push(`${at ? ',\n' : ''}${inner}${JSON.stringify(key)}: `, text))
  pieces.push(`\n${indent}}`)
  return pieces
}

function arrayText(items, indent) {
  if (items.length === 0) return '[]'
  const inner = indent + INDENT
  const pieces = ['[\n']
  items.forEach((text, at) => pieces.push(`${at ? ',\n' : ''}${inner}`, text ?? 'null'))
  pieces.push(`\n${indent}]`)
  return pieces
}

// Passes an edit may overtake before an auto-save gives way to the next one.
const SLICED_PASSES = 3
// Entries a value may hold and still be written in one go: a larger one (a
// table's thousands of rows) is written a member or an item at a time.
const LARGE_VALUE = 2000

function isLarge(value) {
  let room = LARGE_VALUE
  const pending = [value]
  while (pending.length > 0) {
    const next = pending.pop()
    if (next === null || typeof next !== 'object') continue
    const entries = Array.isArray(next) ? next : Object.values(next)
    room -= entries.length
    if (room < 0) return true
    pending.push(...entries)
  }
  return false
}

// valueText's text, in pieces, with a slice boundary after each item of a large array.
function* valuePieces(value, indent) {
  if (value === null || typeof value !== 'object' || typeof value.toJSON === 'function' || !isLarge(value)) return valueText(value, indent)
  const inner = indent + INDENT
  if (Array.isArray(value)) {
    const items = []
    for (const item of value) {
      items.push(yield* valuePieces(item, inner))
      yield
    }
    return arrayText(items, indent)
  }
  const members = []
  for (const key of Object.keys(value)) members.push([key, yield* valuePieces(value[key], inner)])
  return objectText(members, indent)
}

// The text of buildProjectFile in pieces, one node at a time, from the live tree.
function* documentPieces(fields) {
  // The indentation of each level's first line: the document, its members,
  // a canvas, a canvas's members, a node.
  const [, memberAt, canvasAt, canvasMemberAt, nodeAt] = [0, 1, 2, 3, 4].map((depth) => INDENT.repeat(depth))
  const canvasTexts = []
  for (const canvas of toRaw(fields.canvasList).map(toRaw)) {
    const members = []
    for (const key of Object.keys(canvas)) {
      if (key !== 'components') {
        members.push([key, valueText(canvas[key], canvasMemberAt)])
        continue
      }
      const nodes = []
      for (const node of toRaw(canvas.components)) {
        nodes.push(yield* valuePieces(toRaw(node), nodeAt))
        yield
      }
      members.push([key, arrayText(nodes, canvasMemberAt)])
    }
    canvasTexts.push(objectText(members, canvasAt))
  }
  const document = projectDocument(fields, null)
  return [objectText(Object.keys(document).map((key) => [key, key === 'canvasList' ? arrayText(canvasTexts, memberAt) : valueText(document[key], memberAt)]), '')].flat(Infinity)
}

// The same text as buildProjectFile, in pieces (joined, they are that text),
// written in slices with the page free between them; the first slice is
// written at the call. `version()` counts the edits: one made between two
// slices starts the text again, so the file is the design as it stood when
// its last pass began. Gives { pieces, version } (the count that pass began
// at), or null once edits have overtaken SLICED_PASSES passes in a row or
// `wanted()` turned false between two slices.
export async function buildProjectFileInSlices(fields, version, wanted = () => true) {
  for (let pass = 0; pass < SLICED_PASSES; pass++) {
    const begun = version()
    const writing = documentPieces(fields)
    let sliceStart = performance.now()
    for (;;) {
      const { done, value } = writing.next()
      if (done) return { pieces: value, version: begun }
      if (performance.now() - sliceStart < SLICE_MS) continue
      await pause(0)
      if (!wanted()) return null
      if (version() !== begun) break
      sliceStart = performance.now()
    }
  }
  return null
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
export function parseProjectFile(text, options) {
  let data
  try {
    data = JSON.parse(text.replace(/^\uFEFF/, ''))
  } catch (cause) {
    return { error: 'syntax', cause }
  }
  return projectOfDocument(data, options)
}

// The same for a file's JSON value parsed already: {value} or {error: "shape"}.
export function projectOfDocument(data, { fallbackName = IMPORTED_PROJECT_NAME } = {}) {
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
