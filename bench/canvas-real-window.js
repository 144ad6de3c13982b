// The canvas benchmark's window in the real program (its web view under the
// test display server, pointer input through the automation driver): the
// same selection, undo and drag on a window of 1,000 components, against the
// same on a window of 40, in interleaved runs of a fresh program each;
// medians are reported. The small window shows what this display path costs
// by itself; the budgets are those of the browser benchmark.
//
//   node bench/canvas-real-window.js [runs]     (after the build)
import { launchApp } from '../ui/tests/e2e/support/webdriver.js'
import { waitFor } from '../ui/tests/e2e/support/ports.js'
import { libraryDatas, measureWindow, report, windowOf } from './canvasWindow.js'

const RUNS = Number(process.argv[2]) || 3
const SIZES = { large: 1000, small: 40 }
const DESIGN_STORE = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"

const pointer = (session, actions) => session.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }])
const to = (x, y) => ({ type: 'pointerMove', x, y, duration: 0 })

function windowDriver(session) {
  return {
    async run(fn, arg) {
      const result = await session.executeAsync(
        `const done = arguments[arguments.length - 1]
         window.store = () => ${DESIGN_STORE}
         Promise.resolve((${fn})(arguments[0])).then(done, (error) => done({ benchError: String(error?.stack ?? error) }))`,
        [arg ?? null]
      )
      if (result?.benchError) throw new Error(result.benchError)
      return result
    },
    click: (x, y) => pointer(session, [to(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    press: (x, y) => pointer(session, [to(x, y), { type: 'pointerDown', button: 0 }]),
    moveTo: (x, y) => pointer(session, [to(x, y)]),
    release: () => pointer(session, [{ type: 'pointerUp', button: 0 }]),
    settle: () => new Promise((resolve) => setTimeout(resolve, 1500))
  }
}

async function measure(canvas) {
  const app = await launchApp()
  try {
    const { session } = app
    await session.setWindowRect({ width: 1280, height: 800 })
    const editorReady = () => session.execute("return Boolean(document.querySelector('.palette-item') && document.querySelector('.canvas-content'))").catch(() => false)
    await waitFor(editorReady, { timeout: 60000, what: 'the editor' })
    await session.execute("localStorage.setItem('orvane_dontShowWelcome', 'true'); location.reload()")
    const reloaded = () => session.execute("return performance.getEntriesByType('navigation')[0]?.type === 'reload' && !document.querySelector('.welcome-header')").catch(() => false)
    await waitFor(async () => (await reloaded()) && (await editorReady()), { timeout: 60000, what: 'the editor without its welcome' })
    return await measureWindow(windowDriver(session), canvas)
  } finally {
    await app.quit()
  }
}

const datas = await libraryDatas()
const windows = Object.fromEntries(Object.entries(SIZES).map(([name, count]) => [name, windowOf(count, datas)]))
const results = { large: [], small: [] }
try {
  for (let run = 0; run < RUNS; run++) {
    for (const name of run % 2 ? ['small', 'large'] : ['large', 'small']) results[name].push(await measure(windows[name]))
  }
  console.log(`real window, ${SIZES.large} against ${SIZES.small} components, medians of ${RUNS} interleaved runs each`)
  report(results, ['large', 'small'], [String(SIZES.large), String(SIZES.small)])
} catch (error) {
  console.error(error)
  process.exitCode = 1
}
