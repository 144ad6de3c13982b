// The virtualized table holding 100,000 rows loaded through its host
// interface, in headless Chromium: time from setData to the first drawn
// rows, p95 frame time while scrolling, and the rows kept in the DOM. Each
// is the median of interleaved runs beside the same table holding 100 rows,
// and set against the browser's 16.7 ms frame budget.
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { createRequire } from 'node:module'
import { pathToFileURL } from 'node:url'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { serveStatic } from '../ui/tests/e2e/support/static-server.js'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'

const FRAME_BUDGET_MS = 1000 / 60
const RUNS = 3
const SCROLL_FRAMES = 120
const fixture = path.join(uiRoot, 'tests', 'e2e', 'browser', 'fixtures', 'library-controls')

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
}

async function measure(browser, url, count) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } })
  await page.goto(url + '/')
  await page.waitForFunction(() => window.harness)
  const columns = ['name', 'city', 'amount', 'date'].map((key) => ({ key, dataKey: key, title: key, width: 150 }))
  await page.evaluate((c) => window.harness.place('table', { showPagination: false, showSelection: true, fixed: true, columns: c, data: [] }, { width: 800, height: 600 }), columns)
  await page.waitForSelector('.box-table .el-table-v2')
  const firstRenderMs = await page.evaluate((n) => new Promise((resolve) => {
    const rows = Array.from({ length: n }, (_, i) => ({ id: `r${i}`, name: `行${i}`, city: `城市${i % 97}`, amount: i * 3, date: '2024-01-01' }))
    const t0 = performance.now()
    window.OrvaneAPI.getComponent('ov-table-0').setData(rows)
    const check = () => (document.querySelector('.box-table .table-cell-text') ? resolve(performance.now() - t0) : requestAnimationFrame(check))
    check()
  }), count)
  const intervals = await page.evaluate((frames) => new Promise((resolve) => {
    const body = [...document.querySelectorAll('.box-table .el-table-v2__body, .box-table .el-vl__window')].find((element) => element.scrollHeight > element.clientHeight)
    const stamps = []
    const tick = (t) => {
      stamps.push(t)
      if (body) body.scrollTop += 137
      if (stamps.length <= frames) requestAnimationFrame(tick)
      else resolve(stamps.slice(1).map((s, i) => s - stamps[i]))
    }
    requestAnimationFrame(tick)
  }), SCROLL_FRAMES)
  const domRows = await page.evaluate(() => document.querySelectorAll('.box-table .el-table-v2__row').length)
  await page.close()
  return { firstRenderMs, p95: percentile(intervals, 0.95), domRows }
}

// Vite is the UI's own package, found from its folder.
const { build } = await import(pathToFileURL(createRequire(path.join(uiRoot, 'package.json')).resolve('vite')).href)
const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-table-'))
await build({ configFile: path.join(uiRoot, 'vite.config.js'), root: fixture, logLevel: 'warn', build: { outDir, emptyOutDir: true } })
const server = await serveStatic(outDir)
const browser = await launchChromium()
try {
  const small = []
  const large = []
  for (let run = 0; run < RUNS; run++) {
    small.push(await measure(browser, server.url, 100))
    large.push(await measure(browser, server.url, 100000))
  }
  const summary = (list) => ({
    firstRenderMs: median(list.map((r) => r.firstRenderMs)),
    p95: median(list.map((r) => r.p95)),
    domRows: median(list.map((r) => r.domRows))
  })
  const s = summary(small)
  const l = summary(large)
  const line = (label, r) =>
    `${label}: first render ${r.firstRenderMs.toFixed(1)} ms, scroll p95 ${r.p95.toFixed(1)} ms (/ budget ${(r.p95 / FRAME_BUDGET_MS).toFixed(2)}), ${r.domRows} rows in the DOM`
  console.log(line('100 rows', s))
  console.log(line('100,000 rows', l))
  console.log(`100,000 vs 100: first render ratio ${(l.firstRenderMs / s.firstRenderMs).toFixed(2)}, scroll p95 ratio ${(l.p95 / s.p95).toFixed(2)}, DOM rows ratio ${(l.domRows / s.domRows).toFixed(2)}`)
} finally {
  await browser.close()
  await server.close()
  fs.rmSync(outDir, { recursive: true, force: true })
}
