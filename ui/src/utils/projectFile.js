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
// Text of one slice at most: texts kept from an earlier save come at once,
// and handing on many of them in one slice would hold the page as long. The
// first slice is short, so that what it is handed to can begin at once.
const SLICE_TEXT = 1 << 19
const FIRST_SLICE_TEXT = 1 << 12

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

// What the text could not be written for (a value JSON cannot hold), as
// against a failure of where it was going.
export class ProjectTextError extends Error {
  constructor(cause) {
    super(String(cause?.message ?? cause), { cause })
  }
}

// Straight from the raw tree: read through the store's proxies the same
// text would take several times as long. Throws ProjectTextError.
export function buildProjectFile(fields) {
  try {
    return JSON.stringify(projectDocument(fields, toRaw(fields.canvasList)), null, 2)
  } catch (cause) {
    throw new ProjectTextError(cause)
  }
}

// Passes an edit may overtake before a save in slices gives way.
const SLICED_PASSES = 3
// Entries written in one go at most: a value holding more (a table's
// thousands of rows) is written a part at a time, and smaller ones side by
// side in runs of about as many.
const LARGE_VALUE = 2000

// The entries `value` holds, counted until they pass `room`; a value with a
// toJSON of its own is one.
function entriesOf(value, room) {
  if (value === null || typeof value !== 'object' || typeof value.toJSON === 'function') return 0
  const items = Array.isArray(value) ? value : Object.values(value)
  let count = 0
  for (let at = 0; at < items.length && count <= room; at++) count += 1 + entriesOf(items[at], room - count)
  return count
}

// JSON.stringify's own text of `run` (items of an array, or members of an
// object) as its entries stand in a value `depth` levels deep, without the
// run's brackets: given the run that deep, JSON.stringify lays it out so.
// Empty when JSON.stringify leaves every member out.
function runText(run, depth) {
  let wrapped = run
  for (let level = 0; level < depth; level++) wrapped = [wrapped]
  const text = JSON.stringify(wrapped, null, INDENT.length)
  // each level opens with its bracket, a line break and the next level's indentation, and closes
  // with a line break, its own indentation and its bracket
  let head = 0
  let tail = 0
  for (let level = 0; level <= depth; level++) {
    head += 2 + INDENT.length * (level + 1)
    tail += 2 + INDENT.length * level
  }
  return text.length < head + tail ? '' : text.slice(head, text.length - tail)
}

// JSON.stringify's text of `value` written at `indent`, in order: its
// entries in runs, a large one in parts of its own. A large one whose text
// `kept` holds is that text; one `kept` asks for is handed to it as written
// (see writeProjectFileInSlices).
function* partTexts(value, indent, kept = null) {
  const inner = indent + INDENT
  const depth = indent.length / INDENT.length
  const isArray = Array.isArray(value)
  const keys = isArray ? null : Object.keys(value)
  const length = isArray ? value.length : keys.length
  const [open, close] = isArray ? ['[', ']'] : ['{', '}']
  // without a prototype, a member named __proto__ is one like any other
  const newRun = () => (isArray ? [] : Object.create(null))
  let run = newRun()
  let room = LARGE_VALUE
  let shown = false
  for (let at = 0; at <= length; at++) {
    const entry = at < length ? toRaw(isArray ? value[at] : value[keys[at]]) : undefined
    const size = at < length ? entriesOf(entry, LARGE_VALUE) : 0
    const large = size > LARGE_VALUE
    if (at === length || large || size >= room) {
      const text = runText(run, depth)
      if (text) yield `${shown ? ',' : open}\n${inner}${text}`
      shown ||= Boolean(text)
      run = newRun()
      room = LARGE_VALUE
    }
    if (at === length) break
    if (large) {
      yield `${shown ? ',' : open}\n${inner}${isArray ? '' : `${JSON.stringify(keys[at])}: `}`
      shown = true
      yield* largeValueTexts(entry, inner, kept)
      continue
    }
    if (isArray) run.push(entry)
    else run[keys[at]] = entry
    room -= size + 1
  }
  yield shown ? `\n${indent}${close}` : `${open}${close}`
}

function* largeValueTexts(value, indent, kept) {
  const known = kept?.textOf(value)
  if (known !== undefined) {
    yield known
    return
  }
  const keep = kept?.begin(value) ?? null
  if (!keep) {
    yield* partTexts(value, indent, kept)
    return
  }
  const texts = []
  for (const text of partTexts(value, indent, kept)) {
    texts.push(text)
    yield text
  }
  keep(texts.join(''))
}

// buildProjectFile's text in order, a run of nodes (or a part of a large
// one) at a time, from the live tree: joined, the texts are that text.
function* documentTexts(fields, kept) {
  yield* partTexts(projectDocument(fields, toRaw(fields.canvasList)), '', kept)
}

// The texts `writing` gives next, for about `sliceMs` or until they hold
// `textLimit` characters; `done` once it has given its last. A kept part that
// is no string (see writeProjectFileInSlices) counts no characters.
function nextSlice(writing, sliceMs, textLimit = Infinity) {
  const sliceStart = performance.now()
  const texts = []
  let length = 0
  let next
  do {
    next = writing.next()
    if (!next.done) {
      texts.push(next.value)
      if (typeof next.value === 'string') length += next.value.length
    }
  } while (!next.done && length < textLimit && performance.now() - sliceStart < sliceMs)
  return { texts, done: next.done }
}

// A window's `components` stand three levels deep in the document: in the
// window, in `canvasList`, in the document.
const COMPONENTS_INDENT = INDENT.repeat(3)

// The text of a window's `components` as the document holds it, written
// ahead of a save: in slices of about `sliceMs`, `nextTurn()` awaited before
// each, handed to `keep` once whole, unless `wanted()` turns false on the
// way. Nothing is written for a list small enough to go into the document in
// one run with its neighbours, nor for one holding a value JSON cannot: the
// save meets it and tells it.
export async function writeComponentsText(components, keep, { wanted, nextTurn, sliceMs = SLICE_MS }) {
  if (entriesOf(components, LARGE_VALUE) <= LARGE_VALUE) return
  const texts = []
  const writing = partTexts(components, COMPONENTS_INDENT)
  for (let done = false; !done; ) {
    await nextTurn()
    if (!wanted()) return
    let slice
    try {
      slice = nextSlice(writing, sliceMs)
    } catch {
      return
    }
    texts.push(...slice.texts)
    done = slice.done
  }
  keep(texts.join(''))
}

const OVERTAKEN = Symbol('overtaken')

// `texts` joined where they are strings, each other part left as it is.
function* joinedParts(texts) {
  let run = []
  for (const text of texts) {
    if (typeof text === 'string') {
      run.push(text)
      continue
    }
    if (run.length) yield run.join('')
    run = []
    yield text
  }
  if (run.length) yield run.join('')
}

// The project's text handed to `write` as it is written, in slices with the
// page free between them (each slice works about `sliceMs`; the first is
// written at the call): `write` gets an async iterable of the texts in order
// (joined, each kept part as the text it stands for, they are
// buildProjectFile's text) and may send them on while the rest is written.
// `version()` counts the edits: one made between two slices
// ends the iterable with a throw into `write` and starts a new pass, so the
// text written whole is the design as it stood when its pass began. Between
// two slices the page takes `nextTurn()`, a zero-delay timer's turn unless
// given another. Gives
// { version } (the count that pass began at), or null once edits have
// overtaken SLICED_PASSES passes in a row or `wanted()` turned false between
// two slices. A value that cannot be written throws ProjectTextError;
// whatever else `write` throws ends the save with it. `kept` holds texts of
// large values written before, each standing as it was written:
// `kept.textOf(value)` is the text of `value`, or undefined, or a part that
// stands for it and is no string, handed to `write` among the texts as it is;
// `kept.begin(value)` is null, or a function that takes the text of `value`
// once it is written whole.
export async function writeProjectFileInSlices(fields, version, write, { wanted = () => true, sliceMs = SLICE_MS, nextTurn = () => pause(0), kept = null } = {}) {
  for (let pass = 0; pass < SLICED_PASSES; pass++) {
    const begun = version()
    // a slice's text at a time, each written in one go: the first at the call
    async function* slices() {
      const writing = documentTexts(fields, kept)
      let sinceTurn = performance.now()
      for (let textLimit = FIRST_SLICE_TEXT; ; textLimit = SLICE_TEXT) {
        let slice
        try {
          slice = nextSlice(writing, sliceMs, textLimit)
        } catch (cause) {
          throw new ProjectTextError(cause)
        }
        if (slice.done) {
          yield* joinedParts(slice.texts)
          return
        }
        // the page's turn is asked for as the slice ends, whatever is done with its text meanwhile,
        // once the page has worked about a slice's time since the last (kept texts cost none)
        const turn = performance.now() - sinceTurn >= sliceMs ? nextTurn() : null
        yield* joinedParts(slice.texts)
        if (turn) {
          await turn
          sinceTurn = performance.now()
        }
        if (!wanted() || version() !== begun) throw OVERTAKEN
      }
    }
    try {
      await write(slices())
      return { version: begun }
    } catch (error) {
      if (error !== OVERTAKEN) throw error
      if (!wanted()) return null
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
