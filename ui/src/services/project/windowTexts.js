// The texts of the windows not shown, kept for the next save: a save of a
// large project then writes afresh only the window shown and what changed
// beside it, not every window again. Only the window shown is ever edited
// (the store's edits, its history, the canvas and the property editors all
// act on it; the others are drawn nowhere), so the text of a window's
// `components` stands until the window is shown again, and is forgotten
// then. A window's own members (its name, size, file name) are small and
// written afresh each time. Texts are written as a save passes a window, and
// ahead of one while the page is idle, a slice at a time.
//
// With the host there, a text is handed to it while the page is idle, and
// the page's own copy goes once the host holds it: a save then names the
// text instead of carrying it across again. The host may let a text go (it
// holds only so much); a save naming one it let go fails, and is written
// again with every window afresh (dropHostTexts).
import { toRaw, watch } from 'vue'
import { ApiAdapter } from '@/services/host/apiAdapter'
import { isNativeAvailable } from '@/services/host/hostBridge'
import { idleTurnsFor, quietTurn } from '@/utils/idleTurn.js'
import { writeComponentsText } from '@/utils/projectFile.js'

// Work of the page between two idle turns while it writes ahead.
const AHEAD_WORK_MS = 8

// raw `components` list -> { text, textId }: its text in the document, or,
// once the host holds that text, the id it holds it under
const texts = new WeakMap()
// the ids the host holds a text under -> the list it is the text of
const hostIds = new Map()
// counts the changes of the window shown, so that a text written over a
// change is not kept
let shownTurn = 0
let followedStore = null
// counts the runs of writing ahead: a later one ends an earlier
let aheadRun = 0

const shownComponents = (store) => toRaw(store.currentCanvas)?.components
const windowLists = (store) => new WeakSet(toRaw(store.canvasList).map((canvas) => canvas?.components).filter((list) => Array.isArray(list)))

function newTextId() {
  const bytes = crypto.getRandomValues(new Uint8Array(16))
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
}

function forgetOnHost(ids) {
  for (const id of ids) hostIds.delete(id)
  if (ids.length) ApiAdapter.forgetProjectTexts(ids).catch(() => {})
}

function forget(components) {
  const record = texts.get(components)
  texts.delete(components)
  if (record?.textId) forgetOnHost([record.textId])
}

// The host lets go of the texts of the windows not among `windows` (a
// window removed, another project opened; with none given, of every
// window), each then written afresh should the design have it again (an
// opening undone).
function forgetGoneWindows(windows = new WeakSet()) {
  const gone = [...hostIds].filter(([, list]) => !windows.has(list.deref()))
  for (const [id, list] of gone) {
    const components = list.deref()
    if (texts.get(components)?.textId === id) texts.delete(components)
  }
  forgetOnHost(gone.map(([id]) => id))
}

function follow(store) {
  if (followedStore === store) return
  followedStore = store
  watch(
    () => shownComponents(store),
    (components) => {
      shownTurn += 1
      if (components) forget(components)
      forgetGoneWindows(windowLists(store))
      // once the store's action that changed it is done
      queueMicrotask(() => writeAheadWhenIdle(store))
    },
    { flush: 'sync' }
  )
}

// What a save of `store`'s design hands the writer: the texts kept (a text
// the host holds is { keptText: id }), and a keeper for each window not
// shown it writes.
export function keptWindowTexts(store) {
  follow(store)
  const windows = windowLists(store)
  forgetGoneWindows(windows)
  return {
    textOf(value) {
      const record = value === shownComponents(store) ? undefined : texts.get(value)
      if (!record) return undefined
      return record.textId ? { keptText: record.textId } : record.text
    },
    begin(value) {
      if (!windows.has(value) || value === shownComponents(store)) return null
      const turn = shownTurn
      return (text) => {
        if (turn !== shownTurn || value === shownComponents(store)) return
        forget(value)
        texts.set(value, { text, textId: null })
      }
    }
  }
}

// A save named a text the host no longer holds: no text the host holds is
// named again, so the windows they were of are written afresh.
export function dropHostTexts() {
  forgetGoneWindows()
}

// Hands the text of `components` to the host, each call in a quiet turn of
// the page (a call costs the page little, the host's answer takes a while);
// the page's copy goes once the host holds it whole, unless the text was let
// go of or the run was ended meanwhile.
async function handToHost(components, record, wanted) {
  const textId = newTextId()
  const current = () => wanted() && texts.get(components) === record
  const held = await ApiAdapter.keepProjectText(textId, record.text, async () => {
    await quietTurn()
    return current()
  }).catch(() => false)
  // one the host would not hold (past what it holds at most) stays the page's
  if (!held || !current()) {
    forgetOnHost([textId])
    return
  }
  hostIds.set(textId, new WeakRef(components))
  texts.set(components, { text: null, textId })
}

// Writes the texts of the windows not shown that have none, and hands them
// to the host, while the page stands idle; a change of the window shown or
// of the project starts it over.
export async function writeAheadWhenIdle(store) {
  follow(store)
  const run = ++aheadRun
  const wanted = () => run === aheadRun
  const kept = keptWindowTexts(store)
  const nextTurn = idleTurnsFor(AHEAD_WORK_MS)
  for (const canvas of toRaw(store.canvasList)) {
    const components = canvas?.components
    if (texts.has(components)) continue
    const keep = kept.begin(components)
    if (keep) await writeComponentsText(components, keep, { wanted, nextTurn, sliceMs: AHEAD_WORK_MS })
    if (!wanted()) return
  }
  if (!isNativeAvailable()) return
  for (const canvas of toRaw(store.canvasList)) {
    const components = canvas?.components
    const record = texts.get(components)
    if (record?.text && components !== shownComponents(store)) await handToHost(components, record, wanted)
    if (!wanted()) return
  }
}
