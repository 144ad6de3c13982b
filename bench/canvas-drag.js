// Dragging one node on a window of 1,000 components and undoing the drag, in
// headless Chromium against the built UI, beside the same on a window of 10
// and against the browser's 16.7 ms frame budget.
import fs from 'node:fs'
import path from 'node:path'
import { pathToFileURL } from 'node:url'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { serveStatic } from '../ui/tests/e2e/support/static-server.js'
import { openEditor } from '../ui/tests/e2e/support/editor.js'
import { distDir, uiRoot } from '../ui/tests/e2e/support/paths.js'

const FRAME_BUDGET_MS = 1000 / 60
const DRAG_STEPS = 120
const TYPES = ['button', 'input', 'text', 'label', 'switch', 'checkbox', 'link', 'progress']

async function libraryDatas() {
  const datas = {}
  for (const name of TYPES) {
    const file = path.join(uiRoot, 'src', 'components', 'library', 'basic', name, 'config.js')
    datas[name] = (await import(pathToFileURL(file))).default.setStyle ?? {}
  }
  return datas
}

// Nodes on a grid of 120 x 50 px cells, the library's controls in turn.
function windowOf(count, datas) {
  const columns = 25
  return Array.from({ length: count }, (_, i) => {
    const name = TYPES[i % TYPES.length]
    const id = `bench-${i}`
    return {
      id,
      type: `ov-${name}`,
      visible: true,
      props: { datas: { ...structuredClone(datas[name]), id } },
      style: { position: 'absolute', left: `${(i % columns) * 120 + 10}px`, top: `${Math.floor(i / columns) * 50 + 60}px`, width: '100px', height: '32px', zIndex: i + 1 }
    }
  })
}

const leftOf = (page, id) => page.evaluate((i) => window.store().findComponentById(window.store().canvasComponents, i).style.left, id)

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
}

async function measure(browser, server, nodes) {
  const page = await openEditor(browser, server.url)
  await page.evaluate((list) => {
    const store = window.store()
    store.updateCanvasSize({ width: 3100, height: 2100 })
    store.canvasComponents = list
  }, nodes)
  await page.waitForFunction((n) => document.querySelectorAll('.canvas-content > .rendered-component').length === n, nodes.length)
  await page.waitForTimeout(1000)

  // A text node: a press on a control would only select it. The drag crosses other nodes.
  const dragged = `bench-${TYPES.indexOf('text')}`
  const from = await page.locator(`[data-component-id="${dragged}"]`).boundingBox()
  const start = { x: from.x + 50, y: from.y + 16 }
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
  await page.waitForTimeout(300)
  const intervals = frames.slice(1).map((t, i) => t - frames[i])

  const moved = await leftOf(page, dragged)
  const undoMs = await page.evaluate(async () => {
    const t0 = performance.now()
    window.store().undo()
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
    return performance.now() - t0
  })
  const undone = await leftOf(page, dragged)
  await page.close()
  return { p95: percentile(intervals, 0.95), p50: percentile(intervals, 0.5), frames: intervals.length, undoMs, moved, undone }
}

const datas = await libraryDatas()
const server = await serveStatic(distDir)
const browser = await launchChromium()
try {
  const small = await measure(browser, server, windowOf(10, datas))
  const large = await measure(browser, server, windowOf(1000, datas))
  const line = (label, r) =>
    `${label}: drag p50 ${r.p50.toFixed(1)} ms, p95 ${r.p95.toFixed(1)} ms over ${r.frames} frames (p95 / budget ${(r.p95 / FRAME_BUDGET_MS).toFixed(2)}), ` +
    `undo ${r.undoMs.toFixed(1)} ms (/ budget ${(r.undoMs / FRAME_BUDGET_MS).toFixed(2)}), left ${r.moved} after the drag, ${r.undone} after the undo`
  console.log(line('10 components', small))
  console.log(line('1000 components', large))
  console.log(`1000 vs 10: drag p95 ratio ${(large.p95 / small.p95).toFixed(2)}, undo ratio ${(large.undoMs / small.undoMs).toFixed(2)}`)
} finally {
  await browser.close()
  await server.close()
}
