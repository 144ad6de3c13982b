// Live debug through the real window: time from a design-store edit to the
// changed text showing in the served page in Chromium, against the baseline
// of writing the same change straight into the page file (the dev server's
// own reload alone), 20 rounds of each, interleaved, in one run.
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
import { debugConsoleStandIn, debugDesignStore, loadDebugManifest } from '../ui/tests/e2e/support/liveDebug.js'

const ROUNDS = 20
const URL = 'http://127.0.0.1:3000'
const ID = 'ov-button-bench1'
const { createServer } = createRequire(path.join(uiRoot, 'package.json'))('vite')

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-live-debug-bench-'))
const projectDir = path.join(home, 'cache', 'com.orvane.app', 'debug-workspace', 'debug-project')
const pageFile = path.join(projectDir, 'src', 'views', 'Page.vue')
await copyDependencies(projectDir, await loadDebugManifest(createServer, uiRoot))
fs.mkdirSync(path.join(home, 'tmp'))
const app = await launchApp({
  dataHome: home,
  env: { PATH: `${debugConsoleStandIn(home, path.join(home, 'console.log'))}:${process.env.PATH}`, TMPDIR: path.join(home, 'tmp') }
})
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
  const edits = []
  const writes = []
  for (let round = 0; round < ROUNDS; round += 1) {
    const edited = `编辑${round}`
    edits.push(await timed(setLabel, edited))
    current = edited
    const written = `写入${round}`
    writes.push(await timed(writeFile, written))
    current = written
  }
  const pct = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))]
  for (const [name, p] of [['median', 0.5], ['p95', 0.95]]) {
    const e = pct(edits, p)
    const w = pct(writes, p)
    console.log(`${name}: store edit to visible ${e.toFixed(0)} ms, page file write to visible ${w.toFixed(0)} ms, ratio ${(e / w).toFixed(2)}`)
  }
  await app.session.execute(`document.querySelector('.debug-switch button').click()`)
  await waitFor(async () => !(await fetch(`${URL}/`).then(() => true, () => false)), { timeout: 30000, what: 'the dev server to stop' })
} finally {
  await browser.close()
  await app.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
}
