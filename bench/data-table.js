// The virtualized table holding 100,000 rows loaded through its host
// interface, in headless Chromium: time from setData to the first drawn
// rows, median and p95 frame time while scrolling the grid by 137 px a frame
// (frames whose rows moved), and the rows kept in the DOM. Each is the median
// of interleaved runs beside the same table holding 100 rows, and beside a
// plain list of 2,000 rows of the same look in the same box scrolled alike;
// set against the browser's 16.7 ms frame budget.
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { createRequire } from 'node:module'
import { pathToFileURL } from 'node:url'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { serveStatic } from '../ui/tests/e2e/support/static-server.js'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'

const FRAME_BUDGET_MS = 1000 / 60
const RUNS = Number(process.argv[2]) || 5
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
  const intervals = await scrollFrames(page, '.box-table .el-table-v2__main *')
  const domRows = await page.evaluate(() => document.querySelectorAll('.box-table .el-table-v2__row').length)
  await page.close()
  return { firstRenderMs, median: percentile(intervals, 0.5), p95: percentile(intervals, 0.95), domRows }
}

// Scrolls the first of the `candidates` that scrolls (the table's grid window has
// its overflow hidden, the widget drawing its own scroll bar) by 137 px a
// frame, turning back at either end; only frames that moved count, so idle
// frames never enter the figure. Gives the frame intervals.
async function scrollFrames(page, candidates) {
  const { moved, frames } = await page.evaluate(([within, frames]) => new Promise((resolve, reject) => {
    const scroller = [...document.querySelectorAll(within)].find((element) => element.scrollHeight > element.clientHeight + 1)
    if (!scroller) return reject(new Error(`none of ${within} scrolls`))
    const stamps = []
    const tops = []
    let step = 137
    const tick = (t) => {
      stamps.push(t)
      tops.push(scroller.scrollTop)
      if (stamps.length > frames) {
        const moved = []
        for (let i = 1; i < stamps.length; i++) if (tops[i] !== tops[i - 1]) moved.push(stamps[i] - stamps[i - 1])
        return resolve({ moved, frames })
      }
      const top = scroller.scrollTop
      if (top + step + scroller.clientHeight > scroller.scrollHeight || top + step < 0) step = -step
      scroller.scrollTop = top + step
      requestAnimationFrame(tick)
    }
    requestAnimationFrame(tick)
  }), [candidates, SCROLL_FRAMES])
  if (moved.length < frames * 0.9) throw new Error(`only ${moved.length} of ${frames} frames moved`)
  return moved
}

// The baseline: a plain list of 2,000 rows of the table's look (a check box
// and four text cells a row, 50 px rows) in a box of the same size.
async function measurePlainList(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } })
  await page.goto(url + '/')
  await page.waitForFunction(() => window.harness)
  await page.evaluate(() => {
    const box = document.createElement('div')
    box.className = 'plain-list'
    box.style.cssText = 'width: 800px; height: 550px; overflow: auto; margin: 20px; font: 14px sans-serif; color: #606266'
    const cell = 'display: inline-flex; align-items: center; width: 150px; height: 100%; padding: 0 8px; box-sizing: border-box; overflow: hidden'
    let html = ''
    for (let i = 0; i < 2000; i++) {
      html += `<div style="display: flex; height: 50px; border-bottom: 1px solid #ebeef5; box-sizing: border-box">` +
        `<div style="${cell}; width: 50px; justify-content: center"><input type="checkbox"></div>` +
        `<div style="${cell}"><span>行${i}</span></div><div style="${cell}"><span>城市${i % 97}</span></div>` +
        `<div style="${cell}"><span>${i * 3}</span></div><div style="${cell}"><span>2024-01-01</span></div></div>`
    }
    box.innerHTML = html
    document.body.prepend(box)
  })
  const intervals = await scrollFrames(page, '.plain-list')
  await page.close()
  return { median: percentile(intervals, 0.5), p95: percentile(intervals, 0.95) }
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
  const plain = []
  const load = os.loadavg()[0].toFixed(1)
  for (let run = 0; run < RUNS; run++) {
    const sides = [() => measure(browser, server.url, 100).then((r) => small.push(r)), () => measure(browser, server.url, 100000).then((r) => large.push(r)),
      () => measurePlainList(browser, server.url).then((r) => plain.push(r))]
    for (let k = 0; k < sides.length; k++) await sides[(run + k) % sides.length]()
  }
  const mid = (list, key) => median(list.map((r) => r[key]))
  const range = (list, key) => `${Math.min(...list.map((r) => r[key])).toFixed(1)}–${Math.max(...list.map((r) => r[key])).toFixed(1)}`
  const scrollLine = (list) =>
    `scroll median ${mid(list, 'median').toFixed(1)} ms (${range(list, 'median')}), p95 ${mid(list, 'p95').toFixed(1)} ms (${range(list, 'p95')}; / budget ${(mid(list, 'p95') / FRAME_BUDGET_MS).toFixed(2)})`
  const line = (label, list) =>
    `${label}: first render ${mid(list, 'firstRenderMs').toFixed(1)} ms (${range(list, 'firstRenderMs')}), ${scrollLine(list)}, ${mid(list, 'domRows')} rows in the DOM`
  console.log(`${RUNS} interleaved runs each, load average ${load} at the start, ${os.loadavg()[0].toFixed(1)} at the end`)
  console.log(line('100 rows', small))
  console.log(line('100,000 rows', large))
  console.log(`plain list of 2,000 rows: ${scrollLine(plain)}`)
  const ratio = (a, b, key) => (mid(a, key) / mid(b, key)).toFixed(2)
  console.log(`100,000 vs 100: first render ratio ${ratio(large, small, 'firstRenderMs')}, scroll p95 ratio ${ratio(large, small, 'p95')}, DOM rows ratio ${ratio(large, small, 'domRows')}`)
  console.log(`scroll p95 vs the plain list: 100 rows ${ratio(small, plain, 'p95')}, 100,000 rows ${ratio(large, plain, 'p95')}`)
} finally {
  await browser.close()
  await server.close()
  fs.rmSync(outDir, { recursive: true, force: true })
}
