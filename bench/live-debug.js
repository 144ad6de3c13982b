// Live debug through the real window: time from a design-store edit to the
// changed text showing in the served page in Chromium, against the baseline
// of writing the same change straight into the page file (the dev server's
// own reload alone), 20 rounds of each, interleaved, in one run. The program
// runs as the README leaves it: a display but no terminal program, so the dev
// server runs detached. The dev server's watcher drops a change that follows
// the last one of the same file within about 50 ms, so each baseline write
// waits until the program's last write of the page is as old as the program
// keeps its own writes of one file apart; the wait is not timed.
// Run: node bench/live-debug.js (after the build; port 3000 must be free)
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { createRequire } from 'node:module'
import { launchApp } from '../ui/tests/e2e/support/webdriver.js'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { waitFor } from '../ui/tests/e2e/support/ports.js'
import { copyDependencies } from '../ui/tests/e2e/support/projectPackages.js'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'
import { debugDesignStore, loadDebugManifest } from '../ui/tests/e2e/support/liveDebug.js'
import { SAME_FILE_WRITE_GAP } from '../ui/src/utils/spacedWrites.js'

const ROUNDS = 20
const URL = 'http://127.0.0.1:3000'
const ID = 'ov-button-bench1'
const { createServer } = createRequire(path.join(uiRoot, 'package.json'))('vite')

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-live-debug-bench-'))
const projectDir = path.join(home, 'cache', 'com.orvane.app', 'debug-workspace', 'debug-project')
const pageFile = path.join(projectDir, 'src', 'views', 'Page.vue')
await copyDependencies(projectDir, await loadDebugManifest(createServer, uiRoot))
fs.mkdirSync(path.join(home, 'tmp'))
const app = await launchApp({ dataHome: home, env: { TMPDIR: path.join(home, 'tmp') } })
const browser = await launchChromium()

const inPage = (body) => app.session.execute(`const store = ${debugDesignStore}; ${body}`)
const setLabel = (label) => inPage(`const node = store.findComponentById(store.canvasComponents, '${ID}');
  store.updateComponentProps('${ID}', { datas: { ...node.props.datas, buttonText: '${label}' } })`)

try {
  await waitFor(() => inPage('return store.canvasList.length === 1'), { what: 'the first window' })
  await inPage(`store.addComponent({ id: '${ID}', type: 'ov-button', style: { left: '10px', top: '20px' } })`)
  await setLabel('起点')
  await app.session.execute(`document.querySelector('.debug-switch button').click()`)
  await waitFor(async () => (await fetch(`${URL}/`).catch(() => null))?.ok, { timeout: 300000, interval: 500, what: 'the dev server' })
  const page = await browser.newPage()
  await page.goto(`${URL}/#/`)
  const shows = (label) => page.waitForFunction((text) => document.querySelector('#ov-button-bench1')?.textContent.includes(text), label, { timeout: 60000 })
  await shows('起点')

  const timed = async (change, label) => {
    const start = performance.now()
    await change(label)
    await shows(label)
    return performance.now() - start
  }
  let current = '起点'
  const writeFile = async (label) => {
    fs.writeFileSync(pageFile, fs.readFileSync(pageFile, 'utf8').replaceAll(current, label))
  }
  const pageWriteSettled = () => waitFor(() => Date.now() - fs.statSync(pageFile).mtimeMs >= SAME_FILE_WRITE_GAP, {
    interval: 10, what: 'the last write of the page to age'
  })
  const edits = []
  const writes = []
  for (let round = 0; round < ROUNDS; round += 1) {
    const edited = `编辑${round}`
    edits.push(await timed(setLabel, edited))
    current = edited
    const written = `写入${round}`
    await pageWriteSettled()
    writes.push(await timed(writeFile, written))
    current = written
  }
  const pct = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))]
  const spread = (values) => `${pct(values, 0.25).toFixed(0)}–${pct(values, 0.75).toFixed(0)}`
  console.log(`store edit to visible: median ${pct(edits, 0.5).toFixed(0)} ms (p25–p75 ${spread(edits)}, p95 ${pct(edits, 0.95).toFixed(0)})`)
  console.log(`page file write to visible: median ${pct(writes, 0.5).toFixed(0)} ms (p25–p75 ${spread(writes)}, p95 ${pct(writes, 0.95).toFixed(0)})`)
  console.log(`ratio of medians ${(pct(edits, 0.5) / pct(writes, 0.5)).toFixed(2)}, of p95 ${(pct(edits, 0.95) / pct(writes, 0.95)).toFixed(2)}`)
  await app.session.execute(`document.querySelector('.debug-switch button').click()`)
  await waitFor(async () => !(await fetch(`${URL}/`).then(() => true, () => false)), { timeout: 30000, what: 'the dev server to stop' })
} finally {
  await browser.close()
  await app.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
}
