// The whole editor, built and served as a user has it, with a window of 1,000
// components opened through the design store the way a project file opens:
// selecting a node by a click (to the frame that shows it, and to the frame in
// which the properties panel shows it), one undo, and the frames while a node
// is dragged. Each figure is set against its budget and against the editor of a
// baseline revision, measured in interleaved runs; medians are reported.
//
//   node bench/canvas-drag.js [baseline revision] [runs]
//
// The baseline defaults to the editor before the panels stopped redrawing
// hidden rows; both editors are built into temporary folders.
import { execFileSync } from 'node:child_process'
import { createRequire } from 'node:module'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { pathToFileURL } from 'node:url'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { serveStatic } from '../ui/tests/e2e/support/static-server.js'
import { openEditor } from '../ui/tests/e2e/support/editor.js'
import { repoRoot, uiRoot } from '../ui/tests/e2e/support/paths.js'

// Vite is the UI's own; this folder has no packages.
const { build } = await import(pathToFileURL(createRequire(path.join(uiRoot, 'package.json')).resolve('vite')))

const BASELINE_REVISION = process.argv[2] || '8691b5f'
const RUNS = Number(process.argv[3]) || 5
const BUDGET = { select: 50, undo: 50, dragP95: 1000 / 60 }
const NODE_COUNT = 1000
const DRAG_STEPS = 120
const SELECTIONS = 5
// The properties panel names the selected node in its ID field.
const PANEL_SHOWS = "[...document.querySelectorAll('.node-basic input')].some((input) => input.value === value)"
const TYPES = ['button', 'input', 'text', 'label', 'switch', 'checkbox', 'link', 'progress']

async function buildEditor(root, outDir) {
  await build({ configFile: path.join(root, 'vite.config.js'), root, logLevel: 'warn', build: { outDir, emptyOutDir: true } })
  return outDir
}

// The baseline's UI sources, unpacked beside this checkout's node_modules.
function checkoutUi(revision, into) {
  const archive = execFileSync('git', ['-C', repoRoot, 'archive', revision, 'ui'], { maxBuffer: 1 << 30 })
  execFileSync('tar', ['-x', '-C', into], { input: archive })
  fs.symlinkSync(path.join(uiRoot, 'node_modules'), path.join(into, 'ui', 'node_modules'))
  return path.join(into, 'ui')
}

async function libraryDatas() {
  const datas = {}
  for (const name of TYPES) {
    const file = path.join(uiRoot, 'src', 'components', 'library', 'basic', name, 'config.js')
    datas[name] = (await import(pathToFileURL(file))).default.setStyle ?? {}
  }
  return datas
}

// Nodes on a grid of 120 x 50 px cells, the library's controls in turn.
const COLUMNS = 25

function windowOf(count, datas) {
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

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
}

// Time from the user's press (the first `eventName` event) to the first frame
// after `done()` holds, that frame painted; and, where `shownSource` is given,
// to the first painted frame after that holds too (the side panels follow).
function armTimer(page, eventName, doneSource, arg, shownSource = 'true') {
  return page.evaluate(
    ([name, sources, value]) => {
      const [done, shown] = sources.map((source) => new Function('store', 'value', `return (${source})`))
      window.benchTimer = new Promise((resolve) => {
        window.addEventListener(
          name,
          () => {
            const start = performance.now()
            let frame
            let held = false
            const check = () => {
              if (!held && done(window.store(), value)) {
                held = true
                setTimeout(() => { frame = performance.now() - start }, 0)
              }
              if (held && shown(window.store(), value)) setTimeout(() => resolve({ frame, shown: performance.now() - start }), 0)
              else requestAnimationFrame(check)
            }
            requestAnimationFrame(check)
          },
          { capture: true, once: true }
        )
      })
    },
    [eventName, [doneSource, shownSource], arg]
  )
}
const timed = (page) => page.evaluate(() => window.benchTimer)

const leftOf = (page, id) => page.evaluate((i) => window.store().findComponentById(window.store().canvasComponents, i).style.left, id)
const centreOf = async (page, id) => {
  const box = await page.locator(`[data-component-id="${id}"]`).boundingBox()
  return { x: box.x + 50, y: box.y + 16 }
}

async function measure(browser, url, canvas) {
  const page = await openEditor(browser, url)
  await page.evaluate((opened) => {
    const store = window.store()
    store.$reset()
    store.canvasList.push(opened)
    store.switchCanvas(opened.id)
    store.recomputeMaxZIndex()
  }, canvas)
  await page.waitForFunction((n) => document.querySelectorAll('.canvas-content > .rendered-component').length === n, canvas.components.length)
  await page.waitForTimeout(1000)

  // Text nodes in the part of the window in view: a press on a control would
  // only select it. The first selection loads the property editor and is not
  // counted. The drag crosses other nodes.
  const textNodes = canvas.components.filter((node, i) => node.type === 'ov-text' && i % COLUMNS < 5 && i < COLUMNS * 8).map((node) => node.id)
  const selections = []
  for (let i = 0; i <= SELECTIONS; i++) {
    const id = textNodes[(i * 3) % textNodes.length]
    const at = await centreOf(page, id)
    const hit = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('[data-component-id]')?.dataset.componentId, at)
    if (hit !== id) throw new Error(`${id} is not in view under the pointer (${hit} is)`)
    await armTimer(page, 'pointerdown', 'store.selectedComponentId === value', id, PANEL_SHOWS)
    await page.mouse.click(at.x, at.y)
    const ms = await timed(page)
    if (i > 0) selections.push(ms)
  }

  const dragged = textNodes[0]
  const start = await centreOf(page, dragged)
  const leftBefore = await leftOf(page, dragged)
  await page.mouse.move(start.x, start.y)
  await page.mouse.down()
  await page.evaluate(() => {
    window.benchFrames = []
    const tick = (t) => {
      window.benchFrames.push(t)
      if (window.benchFrames.length < 100000 && !window.benchStop) requestAnimationFrame(tick)
    }
    window.benchStop = false
    requestAnimationFrame(tick)
  })
  for (let i = 1; i <= DRAG_STEPS; i++) await page.mouse.move(start.x + i * 3, start.y + i * 2)
  const frames = await page.evaluate(() => {
    window.benchStop = true
    return window.benchFrames
  })
  await page.mouse.up()
  await page.waitForFunction(([i, left]) => window.store().findComponentById(window.store().canvasComponents, i).style.left !== left, [dragged, leftBefore])
  const moved = await leftOf(page, dragged)
  const intervals = frames.slice(1).map((t, i) => t - frames[i])

  // The store's undo, as the toolbar's and the shortcut's handlers call it.
  const undo = await page.evaluate(async ([id, left]) => {
    const store = window.store()
    const start = performance.now()
    store.undo()
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
    if (store.findComponentById(store.canvasComponents, id).style.left !== left) throw new Error('the undo did not take the drag back')
    return performance.now() - start
  }, [dragged, leftBefore])
  await page.close()
  if (moved === leftBefore) throw new Error('the drag did not move the node')
  return {
    select: median(selections.map((ms) => ms.frame)),
    panel: median(selections.map((ms) => ms.shown)),
    undo,
    dragP95: percentile(intervals, 0.95),
    // a frame the display showed twice: longer than one and a half refreshes
    dragMissed: (100 * intervals.filter((ms) => ms > 1.5 * BUDGET.dragP95).length) / intervals.length
  }
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-canvas-bench-'))
let browser
const servers = []
try {
  console.log(`building this editor and the baseline (${BASELINE_REVISION})...`)
  const editors = {
    current: await buildEditor(uiRoot, path.join(folder, 'current')),
    baseline: await buildEditor(checkoutUi(BASELINE_REVISION, folder), path.join(folder, 'baseline'))
  }
  const urls = {}
  for (const [name, dist] of Object.entries(editors)) {
    const server = await serveStatic(dist)
    servers.push(server)
    urls[name] = server.url
  }
  const canvas = windowOf(NODE_COUNT, await libraryDatas())
  browser = await launchChromium()
  const results = { current: [], baseline: [] }
  for (let run = 0; run < RUNS; run++) {
    for (const name of run % 2 ? ['current', 'baseline'] : ['baseline', 'current']) results[name].push(await measure(browser, urls[name], canvas))
  }
  const figure = (name, key) => median(results[name].map((r) => r[key]))
  console.log(`${NODE_COUNT} components, whole editor, medians of ${RUNS} interleaved runs each`)
  const figures = [
    ['select', 'select a node to the next frame'],
    ['panel', 'select a node to its properties shown'],
    ['undo', 'one undo to the next frame'],
    ['dragP95', 'p95 frame while dragging']
  ]
  for (const [key, label] of figures) {
    const now = figure('current', key)
    const before = figure('baseline', key)
    const budget = BUDGET[key] ? ` (/ budget ${BUDGET[key].toFixed(1)} ms: ${(now / BUDGET[key]).toFixed(2)})` : ''
    console.log(`${label}: ${now.toFixed(1)} ms${budget}, baseline ${before.toFixed(1)} ms (this / baseline: ${(now / before).toFixed(3)})`)
  }
  console.log(`frames missed while dragging: ${figure('current', 'dragMissed').toFixed(1)} %, baseline ${figure('baseline', 'dragMissed').toFixed(1)} %`)
} catch (error) {
  console.error(error)
  process.exitCode = 1
} finally {
  await browser?.close().catch(() => {})
  for (const server of servers) await server.close()
  fs.rmSync(folder, { recursive: true, force: true })
}
