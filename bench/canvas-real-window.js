// The canvas benchmark's window in the real program (its web view under the
// test display server, pointer input through the automation driver): the
// same selection, undo and drag on a window of 1,000 components, against the
// same on a window of 40, in interleaved runs of a fresh program each;
// medians are reported. The small window shows what this display path costs
// by itself; the budgets are those of the browser benchmark.
//
//   node bench/canvas-real-window.js [runs]     (after the build)
import os from 'node:os'
import { launchEditor } from './realWindow.js'
import { libraryDatas, measureWindow, report, windowOf } from './canvasWindow.js'

const RUNS = Number(process.argv[2]) || 3
const SIZES = { large: 1000, small: 40 }

async function measure(canvas) {
  const { app, driver } = await launchEditor()
  try {
    return await measureWindow(driver, canvas)
  } finally {
    await app.quit()
  }
}

const datas = await libraryDatas()
const windows = Object.fromEntries(Object.entries(SIZES).map(([name, count]) => [name, windowOf(count, datas)]))
const results = { large: [], small: [] }
const load = [os.loadavg()[0]]
try {
  for (let run = 0; run < RUNS; run++) {
    for (const name of run % 2 ? ['small', 'large'] : ['large', 'small']) results[name].push(await measure(windows[name]))
  }
  load.push(os.loadavg()[0])
  console.log(`real window, ${SIZES.large} against ${SIZES.small} components, medians of ${RUNS} interleaved runs each (load average ${load.map((l) => l.toFixed(1)).join(' at the start, ')} at the end)`)
  report(results, ['large', 'small'], [String(SIZES.large), String(SIZES.small)])
} catch (error) {
  console.error(error)
  process.exitCode = 1
}
