// Live debug through the real window: time from a design-store edit to the
// changed text in the served page in Chromium, against the baseline of
// replacing the page file with the same change (the dev server's own reload
// alone), rounds of each interleaved in one run. Every moment is read
// from the one wall clock the processes share: the edit's in the program's
// page just before the store's action, the direct write's just before it,
// the page file's change as this process is told of it, and the change in
// the served page at the DOM mutation that brings it. The program runs as
// the README leaves it: a display but no terminal program, so the dev server
// runs detached. The dev server's watcher drops a change that follows the
// last one of the same file within about 50 ms, so each baseline write waits
// until the program's last write of the page is as old as the program keeps
// its own writes of one file apart; the wait is not timed.
// Run: node bench/live-debug.js [rounds] [program] (after the build; port 3000 must be free); the
// program is the build's own unless another executable is named, as the build before a change.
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

const ROUNDS = Number(process.argv[2] ?? 20)
const URL = 'http://127.0.0.1:3000'
const ID = 'ov-button-bench1'
const { createServer } = createRequire(path.join(uiRoot, 'package.json'))('vite')

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-live-debug-bench-'))
const projectDir = path.join(home, 'cache', 'com.orvane.app', 'debug-workspace', 'debug-project')
const pageFile = path.join(projectDir, 'src', 'views', 'Page.vue')
const pageBeside = path.join(projectDir, 'src', 'views', '.Page.vue.bench.tmp')
await copyDependencies(projectDir, await loadDebugManifest(createServer, uiRoot))
fs.mkdirSync(path.join(home, 'tmp'))
const app = await launchApp({ program: process.argv[3], dataHome: home, env: { TMPDIR: path.join(home, 'tmp') } })
const browser = await launchChromium()
const loads = [os.loadavg()[0]]

const inPage = (body) => app.session.execute(`const store = ${debugDesignStore}; ${body}`)
// The edit's moment, taken in the program's page just before the action.
const setLabel = (label) => inPage(`const node = store.findComponentById(store.canvasComponents, '${ID}');
  const at = Date.now();
  store.updateComponentProps('${ID}', { datas: { ...node.props.datas, buttonText: '${label}' } });
  return at`)

// The moment the page file last changed on disk, as a watcher of its folder is told.
let pageChangedAt = 0
let views

try {
  await waitFor(() => inPage('return store.canvasList.length === 1'), { what: 'the first window' })
  await inPage(`store.addComponent({ id: '${ID}', type: 'ov-button', style: { left: '10px', top: '20px' } })`)
  await setLabel('起点')
  await app.session.execute(`document.querySelector('.debug-switch button').click()`)
  await waitFor(async () => (await fetch(`${URL}/`).catch(() => null))?.ok, { timeout: 300000, interval: 500, what: 'the dev server' })
  views = fs.watch(path.dirname(pageFile), (event, name) => {
    if (name === path.basename(pageFile)) pageChangedAt = Date.now()
  })
  const page = await browser.newPage()
  await page.goto(`${URL}/#/`)
  // Watches the served page for the text; the moment of the DOM mutation that brings it.
  const watchFor = (label) => page.evaluate((text) => {
    const shows = () => document.querySelector('#ov-button-bench1')?.textContent.includes(text)
    window.benchShown = new Promise((resolve) => {
      if (shows()) return resolve(Date.now())
      const observer = new MutationObserver(() => {
        if (!shows()) return
        observer.disconnect()
        resolve(Date.now())
      })
      observer.observe(document, { subtree: true, childList: true, characterData: true })
    })
  }, label)
  const shownAt = () => page.evaluate(() => window.benchShown)
  await page.waitForFunction(() => document.querySelector('#ov-button-bench1')?.textContent.includes('起点'), null, { timeout: 60000 })

  let current = '起点'
  // The page is replaced as the program replaces it, a new file beside it renamed over it: a write
  // in place lands as an emptied file and then its text, and the dev server now and then reads
  // it empty and waits for its next time stamp, a tail (p95 150–170 ms) of that way of writing.
  const writeFile = async (label) => {
    const text = fs.readFileSync(pageFile, 'utf8').replaceAll(current, label)
    const at = Date.now()
    fs.writeFileSync(pageBeside, text)
    fs.renameSync(pageBeside, pageFile)
    return at
  }
  const timed = async (change, label) => {
    await watchFor(label)
    const start = await change(label)
    const shown = await shownAt()
    current = label
    return { total: shown - start, written: pageChangedAt - start, served: shown - pageChangedAt }
  }
  const pageWriteSettled = () => waitFor(() => Date.now() - fs.statSync(pageFile).mtimeMs >= SAME_FILE_WRITE_GAP, {
    interval: 10, what: 'the last write of the page to age'
  })
  const edits = []
  const writes = []
  for (let round = 0; round < ROUNDS; round += 1) {
    // the two roads take turns at going first
    const order = round % 2 === 0 ? ['edit', 'write'] : ['write', 'edit']
    for (const road of order) {
      await pageWriteSettled()
      if (road === 'edit') edits.push(await timed(setLabel, `编辑${round}`))
      else writes.push(await timed(writeFile, `写入${round}`))
    }
  }
  loads.push(os.loadavg()[0])
  const pct = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))]
  const figure = (runs, key) => {
    const values = runs.map((run) => run[key])
    return `median ${pct(values, 0.5).toFixed(0)} ms (p25–p75 ${pct(values, 0.25).toFixed(0)}–${pct(values, 0.75).toFixed(0)}, p95 ${pct(values, 0.95).toFixed(0)})`
  }
  console.log(`load average ${loads.map((load) => load.toFixed(1)).join(' → ')}, ${ROUNDS} rounds of each`)
  console.log(`store edit to visible: ${figure(edits, 'total')}`)
  console.log(`  edit to the page file changed: ${figure(edits, 'written')}; then to visible: ${figure(edits, 'served')}`)
  console.log(`page file write to visible: ${figure(writes, 'total')}`)
  const ratio = (p) => (pct(edits.map((r) => r.total), p) / pct(writes.map((r) => r.total), p)).toFixed(2)
  const served = (p) => (pct(edits.map((r) => r.served), p) / pct(writes.map((r) => r.total), p)).toFixed(2)
  console.log(`ratio of medians ${ratio(0.5)}, of p95 ${ratio(0.95)}; from the page file changed to visible against the direct write: medians ${served(0.5)}, p95 ${served(0.95)}`)
  await app.session.execute(`document.querySelector('.debug-switch button').click()`)
  await waitFor(async () => !(await fetch(`${URL}/`).then(() => true, () => false)), { timeout: 30000, what: 'the dev server to stop' })
} finally {
  views?.close()
  await browser.close()
  await app.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
}
