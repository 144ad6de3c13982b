// The texts of the windows not shown, kept for the next save: a save of a
// large project then writes afresh only the window shown and what changed
// beside it, not every window again. Only the window shown is ever edited
// (the store's edits, its history, the canvas and the property editors all
// act on it; the others are drawn nowhere), so the text of a window's
// `components` stands until the window is shown again, and is forgotten
// then. A window's own members (its name, size, file name) are small and
// written afresh each time. Texts are written as a save passes a window, and
// ahead of one while the page is idle, a slice at a time.
import { toRaw, watch } from 'vue'
import { idleTurn } from '@/utils/idleTurn.js'
import { writeComponentsText } from '@/utils/projectFile.js'

// raw `components` list -> its text in the document
const texts = new WeakMap()
// counts the changes of the window shown, so that a text written over a
// change is not kept
let shownTurn = 0
let followedStore = null
// counts the runs of writing ahead: a later one ends an earlier
let aheadRun = 0

const shownComponents = (store) => toRaw(store.currentCanvas)?.components

function follow(store) {
  if (followedStore === store) return
  followedStore = store
  watch(
    () => shownComponents(store),
    (components) => {
      shownTurn += 1
      if (components) texts.delete(components)
      // once the store's action that changed it is done
      queueMicrotask(() => writeAheadWhenIdle(store))
    },
    { flush: 'sync' }
  )
}

// What a save of `store`'s design hands the writer: the texts kept, and a
// keeper for each window not shown it writes.
export function keptWindowTexts(store) {
  follow(store)
  const windows = new WeakSet(toRaw(store.canvasList).map((canvas) => canvas?.components).filter((list) => Array.isArray(list)))
  return {
    textOf: (value) => (value === shownComponents(store) ? undefined : texts.get(value)),
    begin(value) {
      if (!windows.has(value) || value === shownComponents(store)) return null
      const turn = shownTurn
      return (text) => {
        if (turn === shownTurn && value !== shownComponents(store)) texts.set(value, text)
      }
    }
  }
}

// Writes the texts of the windows not shown that have none, while the page
// stands idle; a change of the window shown or of the project starts it over.
export async function writeAheadWhenIdle(store) {
  follow(store)
  const run = ++aheadRun
  const wanted = () => run === aheadRun
  const kept = keptWindowTexts(store)
  for (const canvas of toRaw(store.canvasList)) {
    const components = canvas?.components
    if (texts.has(components)) continue
    const keep = kept.begin(components)
    if (keep) await writeComponentsText(components, keep, { wanted, nextTurn: idleTurn })
    if (!wanted()) return
  }
}
