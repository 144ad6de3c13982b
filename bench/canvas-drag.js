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
import { libraryDatas, measureWindow, report, windowOf } from './canvasWindow.js'

// Vite is the UI's own; this folder has no packages.
const { build } = await import(pathToFileURL(createRequire(path.join(uiRoot, 'package.json')).resolve('vite')))

const BASELINE_REVISION = process.argv[2] || '8691b5f'
const RUNS = Number(process.argv[3]) || 5
const NODE_COUNT = 1000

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

const pageDriver = (page) => ({
  run: (fn, arg) => page.evaluate(fn, arg),
  click: (x, y) => page.mouse.click(x, y),
  press: async (x, y) => {
    await page.mouse.move(x, y)
    await page.mouse.down()
  },
  moveTo: (x, y) => page.mouse.move(x, y),
  release: () => page.mouse.up(),
  settle: () => page.waitForTimeout(1000)
})

async function measure(browser, url, canvas) {
  const page = await openEditor(browser, url)
  try {
    return await measureWindow(pageDriver(page), canvas)
  } finally {
    await page.close()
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
  console.log(`${NODE_COUNT} components, whole editor, medians of ${RUNS} interleaved runs each`)
  report(results, ['current', 'baseline'], ['this', 'baseline'])
} catch (error) {
  console.error(error)
  process.exitCode = 1
} finally {
  await browser?.close().catch(() => {})
  for (const server of servers) await server.close()
  fs.rmSync(folder, { recursive: true, force: true })
}
