// The virtualized table holding 100,000 rows loaded through its host
// interface, in headless Chromium: time from setData to the first drawn
// rows, median and p95 frame time while scrolling the grid by 137 px a frame
// (frames whose rows moved), and the rows kept in the DOM. Each is the median
// of interleaved runs beside the same table holding 100 rows, the same
// 100,000 rows with one whose text wraps (so the widget measures its rows),
// and a plain list of 2,000 rows of the same look in the same box scrolled
// alike; set against the browser's 16.7 ms frame budget.
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { createRequire } from 'node:module'
import { pathToFileURL } from 'node:url'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { serveStatic } from '../ui/tests/e2e/support/static-server.js'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'
import { FRAME_BUDGET_MS, SCROLL_FRAMES, TABLE_DATAS, fillTableInPage, frameFigures, median, plainListInPage, scrollInPage } from './tableScroll.js'

const RUNS = Number(process.argv[2]) || 5
const fixture = path.join(uiRoot, 'tests', 'e2e', 'browser', 'fixtures', 'library-controls')

async function measure(browser, url, count, wrapAt = -1) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } })
  await page.goto(url + '/')
  await page.waitForFunction(() => window.harness)
  await page.evaluate((datas) => window.harness.place('table', datas, { width: 800, height: 600 }), TABLE_DATAS)
  await page.waitForSelector('.box-table .el-table-v2')
  const firstRenderMs = await page.evaluate(fillTableInPage, ['ov-table-0', count, wrapAt])
  const frames = frameFigures(await page.evaluate(scrollInPage, ['.box-table .el-table-v2__main *', SCROLL_FRAMES]))
  const domRows = await page.evaluate(() => document.querySelectorAll('.box-table .el-table-v2__row').length)
  await page.close()
  return { firstRenderMs, ...frames, domRows }
}

async function measurePlainList(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } })
  await page.goto(url + '/')
  await page.waitForFunction(() => window.harness)
  await page.evaluate(plainListInPage, '')
  const frames = frameFigures(await page.evaluate(scrollInPage, ['.plain-list', SCROLL_FRAMES]))
  await page.close()
  return frames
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
  const wrapping = []
  const plain = []
  const load = os.loadavg()[0].toFixed(1)
  for (let run = 0; run < RUNS; run++) {
    const sides = [() => measure(browser, server.url, 100).then((r) => small.push(r)), () => measure(browser, server.url, 100000).then((r) => large.push(r)),
      () => measure(browser, server.url, 100000, 3).then((r) => wrapping.push(r)), () => measurePlainList(browser, server.url).then((r) => plain.push(r))]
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
  console.log(line('100,000 rows, the fourth of them wrapping (rows measured)', wrapping))
  console.log(`plain list of 2,000 rows: ${scrollLine(plain)}`)
  const ratio = (a, b, key) => (mid(a, key) / mid(b, key)).toFixed(2)
  console.log(`100,000 vs 100: first render ratio ${ratio(large, small, 'firstRenderMs')}, scroll p95 ratio ${ratio(large, small, 'p95')}, DOM rows ratio ${ratio(large, small, 'domRows')}`)
  console.log(`scroll p95 vs the plain list: 100 rows ${ratio(small, plain, 'p95')}, 100,000 rows ${ratio(large, plain, 'p95')}, with a row wrapping ${ratio(wrapping, plain, 'p95')}`)
} finally {
  await browser.close()
  await server.close()
  fs.rmSync(outDir, { recursive: true, force: true })
}
