// The table benchmark's scroll in the real program's window (its web view
// under the test display server): the virtualized table placed on the
// canvas as the palette places it, given 100,000 rows through its host
// interface and scrolled by 137 px a frame (frames that moved only), the
// same with the fourth row's text wrapping (so the widget measures its
// rows), against a plain list of 2,000 rows of the same look in the same
// window, laid over the editor; a fresh program each run, the three in turn.
// Medians with the lowest and highest, against the 16.7 ms budget and as
// ratios to the list.
//
//   node bench/data-table-real-window.js [runs] [program]     (after the build)
//
// `program` is another build's executable to measure in place of this
// build's, for runs taken in turn with an older build.
import os from 'node:os'
import path from 'node:path'
import { pathToFileURL } from 'node:url'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'
import { launchEditor } from './realWindow.js'
import { FRAME_BUDGET_MS, SCROLL_FRAMES, TABLE_DATAS, fillTableInPage, frameFigures, median, plainListInPage, scrollInPage, spread } from './tableScroll.js'

const RUNS = Number(process.argv[2]) || 3
const ROWS = 100000
const TABLE_ID = 'ov-table-bench'
const PROGRAM = process.argv[3]

const configFile = path.join(uiRoot, 'src', 'components', 'library', 'basic', 'table', 'config.js')
const paletteDatas = (await import(pathToFileURL(configFile))).default.setStyle ?? {}
const node = {
  id: TABLE_ID, type: 'ov-table',
  props: { datas: { ...structuredClone(paletteDatas), ...TABLE_DATAS, id: TABLE_ID } },
  style: { left: '20px', top: '20px', width: '800px', height: '600px' }
}

// `wrapAt`: the row whose text wraps, if any.
const measureTable = (wrapAt) => async (driver) => {
  await driver.run((placed) => { window.store().addComponent(placed); window.store().selectComponent(null) }, node)
  await driver.run(() => new Promise((resolve) => {
    const built = () => (document.querySelector('.table-component .el-table-v2') ? resolve() : requestAnimationFrame(built))
    built()
  }))
  const firstRenderMs = await driver.run(fillTableInPage, [TABLE_ID, ROWS, wrapAt])
  await driver.settle()
  return { firstRenderMs, ...frameFigures(await driver.run(scrollInPage, ['.table-component .el-table-v2__main *', SCROLL_FRAMES])) }
}

async function measurePlainList(driver) {
  await driver.run(plainListInPage, 'position: fixed; top: 0; left: 0; z-index: 100000; background: #fff')
  await driver.settle()
  return frameFigures(await driver.run(scrollInPage, ['.plain-list', SCROLL_FRAMES]))
}

async function inFreshProgram(measure) {
  const { app, driver } = await launchEditor(PROGRAM ? { program: PROGRAM } : {})
  try {
    return await measure(driver)
  } finally {
    await app.quit()
  }
}

const SIDES = { table: measureTable(-1), wrapping: measureTable(3), plain: measurePlainList }
const results = { table: [], wrapping: [], plain: [] }
const load = [os.loadavg()[0]]
try {
  for (let run = 0; run < RUNS; run++) {
    const order = Object.keys(SIDES)
    for (let k = 0; k < order.length; k++) {
      const side = order[(run + k) % order.length]
      results[side].push(await inFreshProgram(SIDES[side]))
    }
  }
  load.push(os.loadavg()[0])
  const mid = (list, key) => median(list.map((r) => r[key]))
  console.log(`real window, ${RUNS} interleaved runs each, a fresh program each (load average ${load.map((l) => l.toFixed(1)).join(' at the start, ')} at the end)`)
  console.log(`table of ${ROWS.toLocaleString('en')} rows: first render ${spread(results.table, 'firstRenderMs')}, scroll median ${spread(results.table, 'median')}, p95 ${spread(results.table, 'p95')}`)
  console.log(`the same, the fourth row wrapping (rows measured): first render ${spread(results.wrapping, 'firstRenderMs')}, scroll median ${spread(results.wrapping, 'median')}, p95 ${spread(results.wrapping, 'p95')}`)
  console.log(`plain list of 2,000 rows: scroll median ${spread(results.plain, 'median')}, p95 ${spread(results.plain, 'p95')}`)
  const against = (side) => `p95 / budget ${(mid(results[side], 'p95') / FRAME_BUDGET_MS).toFixed(2)}, / the plain list's ${(mid(results[side], 'p95') / mid(results.plain, 'p95')).toFixed(2)}`
  console.log(`table ${against('table')}; with a row wrapping ${against('wrapping')}; plain list p95 / budget ${(mid(results.plain, 'p95') / FRAME_BUDGET_MS).toFixed(2)}`)
} catch (error) {
  console.error(error)
  process.exitCode = 1
}
