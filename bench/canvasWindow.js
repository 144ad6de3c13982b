// The large window the canvas benchmarks open and what they measure on it,
// whichever page drives it: a browser page or the real program's window.
// A driver gives `run(fn, arg)` (fn runs in the page, may be async, and finds
// the design store as `window.store()`), `click`, `press`, `moveTo` and
// `release` at page coordinates, and `settle` for the page to come to rest.
import path from 'node:path'
import { pathToFileURL } from 'node:url'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'
import { waitFor } from '../ui/tests/e2e/support/ports.js'

export const BUDGET = { select: 50, undo: 50, laterUndo: 50, dragP95: 1000 / 60 }
const DRAG_STEPS = 120
const SELECTIONS = 5
// Undos after the first: the program's script is compiled by then.
const LATER_UNDOS = 5
const TYPES = ['button', 'input', 'text', 'label', 'switch', 'checkbox', 'link', 'progress']
// Nodes on a grid of 120 x 50 px cells, the library's controls in turn.
const COLUMNS = 25

const FIGURES = [
  ['select', 'select a node to the next frame', 'ms'],
  ['panel', 'select a node to its properties shown', 'ms'],
  ['undo', 'the first undo to the next frame', 'ms'],
  ['laterUndo', 'a later undo to the next frame', 'ms'],
  ['dragP95', 'p95 frame while dragging', 'ms'],
  ['dragMissed', 'frames missed while dragging', '%']
]

export async function libraryDatas() {
  const datas = {}
  for (const name of TYPES) {
    const file = path.join(uiRoot, 'src', 'components', 'library', 'basic', name, 'config.js')
    datas[name] = (await import(pathToFileURL(file))).default.setStyle ?? {}
  }
  return datas
}

export function windowOf(count, datas) {
  const components = Array.from({ length: count }, (_, i) => {
    const name = TYPES[i % TYPES.length]
    const id = `bench-${i}`
    return {
      id,
      type: `ov-${name}`,
      visible: true,
      props: { datas: { ...structuredClone(datas[name]), id } },
      style: { position: 'absolute', left: `${(i % COLUMNS) * 120 + 10}px`, top: `${Math.floor(i / COLUMNS) * 50 + 60}px`, width: '100px', height: '32px', zIndex: i + 1 }
    }
  })
  return { id: 'canvas-bench0001', name: '主窗口', fileName: 'main', components, canvasSize: { width: 3100, height: 2100 }, canvasStyle: {} }
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
}

// ---- in the page

export function openWindow(opened) {
  const store = window.store()
  store.$reset()
  store.canvasList.push(opened)
  store.switchCanvas(opened.id)
  store.recomputeMaxZIndex()
}

function centreOf(id) {
  const box = document.querySelector(`[data-component-id="${id}"]`).getBoundingClientRect()
  const at = { x: Math.round(box.x + 50), y: Math.round(box.y + 16) }
  return { ...at, hit: document.elementFromPoint(at.x, at.y)?.closest('[data-component-id]')?.dataset.componentId }
}

// From the press to the first painted frame in which the node is selected,
// and to the first painted frame in which the properties panel names it in
// its ID field.
function armSelectionTimer(id) {
  window.benchTimer = new Promise((resolve) => {
    window.addEventListener(
      'pointerdown',
      () => {
        const start = performance.now()
        let frame
        let held = false
        const check = () => {
          if (!held && window.store().selectedComponentId === id) {
            held = true
            setTimeout(() => { frame = performance.now() - start }, 0)
          }
          const shown = held && document.querySelector('.node-basic .id-field textarea')?.value === id
          if (shown) setTimeout(() => resolve({ frame, shown: performance.now() - start }), 0)
          else requestAnimationFrame(check)
        }
        requestAnimationFrame(check)
      },
      { capture: true, once: true }
    )
  })
}
const selectionTimed = () => window.benchTimer

function recordFrames() {
  window.benchFrames = []
  window.benchStop = false
  const tick = (t) => {
    window.benchFrames.push(t)
    if (window.benchFrames.length < 100000 && !window.benchStop) requestAnimationFrame(tick)
  }
  requestAnimationFrame(tick)
}
function stopFrames() {
  window.benchStop = true
  return window.benchFrames
}

const leftOf = (id) => window.store().findComponentById(window.store().canvasComponents, id).style.left
const redo = () => window.store().redo()

// The store's undo, as the toolbar's and the shortcut's handlers call it.
async function timedUndo([id, left]) {
  const store = window.store()
  const start = performance.now()
  store.undo()
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
  if (store.findComponentById(store.canvasComponents, id).style.left !== left) throw new Error('the undo did not take the drag back')
  return performance.now() - start
}

// ---- the measurement

// Waits for `fn` in the page to hold.
const until = (driver, fn, arg, what) => waitFor(() => driver.run(fn, arg), { timeout: 120000, interval: 50, what })

export async function measureWindow(driver, canvas) {
  await driver.run(openWindow, canvas)
  await until(driver, (n) => document.querySelectorAll('.canvas-content > .rendered-component').length === n, canvas.components.length, 'the nodes drawn')
  await driver.settle()

  // Text nodes in the part of the window in view: a press on a control would
  // only select it. The first selection loads the property editor and is not
  // counted. The drag crosses other nodes.
  const textNodes = canvas.components.filter((node, i) => node.type === 'ov-text' && i % COLUMNS < 5 && i < COLUMNS * 8).map((node) => node.id)
  const selections = []
  for (let i = 0; i <= SELECTIONS; i++) {
    const id = textNodes[(i * 3) % textNodes.length]
    const at = await driver.run(centreOf, id)
    if (at.hit !== id) throw new Error(`${id} is not in view under the pointer (${at.hit} is)`)
    await driver.run(armSelectionTimer, id)
    await driver.click(at.x, at.y)
    const ms = await driver.run(selectionTimed)
    if (i > 0) selections.push(ms)
  }

  const dragged = textNodes[0]
  const start = await driver.run(centreOf, dragged)
  const leftBefore = await driver.run(leftOf, dragged)
  await driver.press(start.x, start.y)
  await driver.run(recordFrames)
  for (let i = 1; i <= DRAG_STEPS; i++) await driver.moveTo(start.x + i * 3, start.y + i * 2)
  const frames = await driver.run(stopFrames)
  await driver.release()
  await until(driver, ([id, left]) => window.store().findComponentById(window.store().canvasComponents, id).style.left !== left, [dragged, leftBefore], 'the drag placed')
  const intervals = frames.slice(1).map((t, i) => t - frames[i])
  const undo = await driver.run(timedUndo, [dragged, leftBefore])
  const laterUndos = []
  for (let i = 0; i < LATER_UNDOS; i++) {
    await driver.settle()
    await driver.run(redo)
    await driver.settle()
    laterUndos.push(await driver.run(timedUndo, [dragged, leftBefore]))
  }
  return {
    select: median(selections.map((ms) => ms.frame)),
    panel: median(selections.map((ms) => ms.shown)),
    undo,
    laterUndo: median(laterUndos),
    dragP95: percentile(intervals, 0.95),
    // a frame the display showed twice: longer than one and a half refreshes
    dragMissed: (100 * intervals.filter((ms) => ms > 1.5 * BUDGET.dragP95).length) / intervals.length
  }
}

// One line a figure: this side's median (lowest–highest of the runs) against
// its budget, where it has one, and against the other side's median.
export function report(results, names, labels) {
  const values = (name, key) => results[name].map((r) => r[key])
  const spread = (name, key) => `${Math.min(...values(name, key)).toFixed(1)}–${Math.max(...values(name, key)).toFixed(1)}`
  for (const [key, label, unit] of FIGURES) {
    const now = median(values(names[0], key))
    const before = median(values(names[1], key))
    const budget = BUDGET[key] ? ` (/ budget ${BUDGET[key].toFixed(1)} ${unit}: ${(now / BUDGET[key]).toFixed(2)})` : ''
    const ratio = before > 0 ? ` (${labels[0]} / ${labels[1]}: ${(now / before).toFixed(3)})` : ''
    console.log(`${label}: ${now.toFixed(1)} ${unit} (${spread(names[0], key)})${budget}, ${labels[1]} ${before.toFixed(1)} ${unit} (${spread(names[1], key)})${ratio}`)
  }
}
