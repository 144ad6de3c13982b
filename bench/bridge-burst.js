// A WebSocket host driving an exported application in headless Chromium with
// the console attached (a DevTools session with Runtime and Log enabled, as a
// developer's open console has), against a bare page that parses and answers
// the same frames over its own WebSocket.
//   burst: 10,000 getValue commands sent at once, to the last reply.
//   large: one 64 MiB frame addressed to no component: the page's long tasks
//          while it takes the frame in, and the time to its answer.
// Interleaved runs; medians with their range, and the ratio of the medians.
// Usage: node bench/bridge-burst.js [burst|large|both] [runs]
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { createRequire } from 'node:module'
import { pathToFileURL } from 'node:url'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { serveStatic } from '../ui/tests/e2e/support/static-server.js'
import { installDependencies, packagesRoot, run } from '../ui/tests/e2e/support/projectPackages.js'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'
import { freePort, waitFor } from '../ui/tests/e2e/support/ports.js'

const mode = process.argv[2] ?? 'both'
const RUNS = Number(process.argv[3] ?? 7)
const BURST = 10000
const LARGE_BYTES = 64 * 1024 * 1024
const PROJECT = 'bridge-burst'

const uiRequire = createRequire(path.join(uiRoot, 'package.json'))
const importUi = async (name) => import(pathToFileURL(uiRequire.resolve(name)).href)
const { createServer } = await importUi('vite')
const ws = await importUi('ws')
const WebSocketServer = ws.WebSocketServer ?? ws.default.WebSocketServer
const JSZip = (await importUi('jszip')).default

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const spread = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)}`

// Runs in a page of the UI's development server: a window holding one input
// named "username", exported by the program's own export service.
async function exportInPage(projectName) {
  const inputConfig = (await import('/src/components/library/basic/input/config.js')).default
  const { vueProjectExportService } = await import('/src/services/export/vueProjectExportService.js')
  const id = 'ov-input-bench0001'
  const input = {
    id,
    type: inputConfig.component,
    name: id,
    props: { datas: { ...JSON.parse(JSON.stringify(inputConfig.setStyle)), id, componentName: 'username' } },
    style: { left: '20px', top: '20px', width: '200px', height: '40px', zIndex: 1 },
    children: []
  }
  const windows = [{ id: 'canvas-00000001', name: '主窗口', fileName: 'home', canvasStyle: {}, components: [input] }]
  await vueProjectExportService.initialize()
  const blob = await vueProjectExportService.exportVueProject(windows, { projectName, saveFile: false })
  const bytes = new Uint8Array(await blob.arrayBuffer())
  let binary = ''
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192))
  return btoa(binary)
}

// The design exported, unpacked, installed and built as a user's project is.
async function exportedApp(browser, work) {
  const vite = await createServer({
    configFile: path.join(uiRoot, 'vite.config.js'),
    root: uiRoot,
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, hmr: false, watch: null },
    optimizeDeps: { entries: ['src/services/export/vueProjectExportService.js'] }
  })
  await vite.listen()
  try {
    const page = await browser.newPage()
    // a file of the server, so that only the export's modules are loaded
    await page.goto(`${vite.resolvedUrls.local[0]}favicon.svg`)
    const zip = await JSZip.loadAsync(Buffer.from(await page.evaluate(exportInPage, PROJECT), 'base64'))
    await page.close()
    for (const entry of Object.values(zip.files)) {
      const target = path.join(work, entry.name)
      if (entry.dir) fs.mkdirSync(target, { recursive: true })
      else {
        fs.mkdirSync(path.dirname(target), { recursive: true })
        fs.writeFileSync(target, await entry.async('nodebuffer'))
      }
    }
  } finally {
    await vite.close()
  }
  const projectDir = path.join(work, PROJECT)
  await installDependencies(projectDir)
  await run(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--logLevel', 'warn'], projectDir)
  return path.join(projectDir, 'dist')
}

// The baseline: parse each frame, answer it with a reply of the same shape.
const BARE_PAGE = `<!doctype html><meta charset="utf-8"><script>
window.connect = (port) => new Promise((resolve) => {
  const socket = new WebSocket('ws://127.0.0.1:' + port)
  socket.onopen = resolve
  socket.onmessage = (event) => {
    const command = JSON.parse(event.data)
    socket.send(JSON.stringify({ type: 'Orvane_Event', eventType: 'response', componentId: 'ov-input-bench0001', componentType: 'text',
      componentName: 'username', timestamp: Date.now(), data: { action: command.action, result: '', messageId: command.messageId } }))
  }
})
</script>`

// One WebSocket server for one page; it times what it sends against the replies.
async function hostFor(page, connect) {
  const port = await freePort()
  const server = new WebSocketServer({ host: '127.0.0.1', port })
  let socket = null
  let onReply = () => {}
  server.on('connection', (s) => {
    socket = s
    s.on('message', (data) => onReply(String(data)))
  })
  await connect(port)
  await waitFor(() => socket, { what: 'the page to connect', timeout: 30000 })
  const lines = { count: 0 }
  const cdp = await page.context().newCDPSession(page)
  cdp.on('Runtime.consoleAPICalled', () => { lines.count += 1 })
  await cdp.send('Runtime.enable')
  await cdp.send('Log.enable')
  return {
    lines,
    // Sends the frames and resolves with the milliseconds to the `expected`-th reply.
    exchange(frames, expected) {
      return new Promise((resolve) => {
        let replies = 0
        const t0 = performance.now()
        onReply = () => {
          replies += 1
          if (replies === expected) resolve(performance.now() - t0)
        }
        for (const frame of frames) socket.send(frame)
      })
    },
    close() {
      for (const client of server.clients) client.terminate()
      return new Promise((resolve) => server.close(resolve))
    }
  }
}

// The page's long tasks (main thread busy for 50 ms or more) while `work` runs.
async function longTasksDuring(page, work) {
  await page.evaluate(() => {
    window.__longTasks = []
    window.__observer = new PerformanceObserver((list) => { for (const entry of list.getEntries()) window.__longTasks.push(entry.duration) })
    window.__observer.observe({ type: 'longtask' })
  })
  const elapsed = await work()
  // the observer reports after the task has ended
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))))
  const busy = await page.evaluate(() => {
    window.__observer.takeRecords().forEach((entry) => window.__longTasks.push(entry.duration))
    window.__observer.disconnect()
    return window.__longTasks.reduce((sum, d) => sum + d, 0)
  })
  return { elapsed, busy }
}

function largeFrame() {
  const rows = []
  let size = 0
  for (let i = 0; size < LARGE_BYTES; i++) {
    const row = { id: `r${i}`, name: `行${i}`, city: `城市${i % 97}`, amount: i * 3, date: '2024-01-01', note: 'x'.repeat(40) }
    rows.push(row)
    size += JSON.stringify(row).length + 1
  }
  return JSON.stringify({ type: 'Orvane_Command', action: 'setData', targetId: 'ov-nobody', messageId: 'large-1', data: rows })
}

fs.mkdirSync(packagesRoot, { recursive: true })
const work = fs.mkdtempSync(path.join(packagesRoot, 'bench-bridge-'))
const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-bare-'))
fs.writeFileSync(path.join(bareDir, 'index.html'), BARE_PAGE)
const browser = await launchChromium()
try {
  console.log('exporting and building the application...')
  const dist = await exportedApp(browser, work)
  const appSite = await serveStatic(dist)
  const bareSite = await serveStatic(bareDir)
  const appPage = await browser.newPage()
  await appPage.goto(`${appSite.url}/#/`)
  await appPage.waitForFunction(() => window.OrvaneAPI?.getComponent('username'), null, { timeout: 60000 })
  const barePage = await browser.newPage()
  await barePage.goto(`${bareSite.url}/`)
  const app = await hostFor(appPage, (port) => appPage.evaluate((p) => window.OrvaneAPI.enableWebSocket(p), port))
  const bare = await hostFor(barePage, (port) => barePage.evaluate((p) => window.connect(p), port))
  const sides = [['exported app', app, appPage], ['bare page', bare, barePage]]

  if (mode === 'burst' || mode === 'both') {
    const frames = Array.from({ length: BURST }, (_, i) =>
      JSON.stringify({ type: 'Orvane_Command', action: 'getValue', targetName: 'username', messageId: `m${i}` }))
    const times = { 'exported app': [], 'bare page': [] }
    let appLines = 0
    for (let runIndex = 0; runIndex <= RUNS; runIndex++) {
      for (const [name, host] of runIndex % 2 ? sides : [...sides].reverse()) {
        const before = host.lines.count
        const ms = await host.exchange(frames, BURST)
        if (runIndex === 0) continue // warm-up
        times[name].push(ms)
        if (host === app) appLines = host.lines.count - before
      }
    }
    const [a, b] = [times['exported app'], times['bare page']]
    console.log(`burst of ${BURST} commands, console attached (${RUNS} interleaved runs after a warm-up):`)
    console.log(`  exported app  median ${median(a).toFixed(0)} ms (range ${spread(a)})  console lines per burst: ${appLines}`)
    console.log(`  bare page     median ${median(b).toFixed(0)} ms (range ${spread(b)})`)
    console.log(`  ratio ${(median(a) / median(b)).toFixed(2)}× (goal ≤ 1.3×)`)
  }

  if (mode === 'large' || mode === 'both') {
    const frame = largeFrame()
    const runs = Math.max(3, Math.ceil(RUNS / 2))
    const results = { 'exported app': [], 'bare page': [] }
    for (let runIndex = 0; runIndex <= runs; runIndex++) {
      for (const [name, host, page] of runIndex % 2 ? sides : [...sides].reverse()) {
        const measured = await longTasksDuring(page, () => host.exchange([frame], 1))
        if (runIndex > 0) results[name].push(measured)
      }
    }
    const [a, b] = [results['exported app'], results['bare page']]
    const busy = (list) => list.map((r) => r.busy)
    const elapsed = (list) => list.map((r) => r.elapsed)
    console.log(`one ${(frame.length / 1048576).toFixed(0)} MiB frame to no component (${runs} interleaved runs after a warm-up):`)
    console.log(`  exported app  long tasks median ${median(busy(a)).toFixed(0)} ms (range ${spread(busy(a))}), to the answer ${median(elapsed(a)).toFixed(0)} ms (range ${spread(elapsed(a))})`)
    console.log(`  bare page     long tasks median ${median(busy(b)).toFixed(0)} ms (range ${spread(busy(b))}), to the answer ${median(elapsed(b)).toFixed(0)} ms (range ${spread(elapsed(b))})`)
    console.log(`  ratio: long tasks ${(median(busy(a)) / median(busy(b))).toFixed(2)}×, to the answer ${(median(elapsed(a)) / median(elapsed(b))).toFixed(2)}× (goal ≤ 1.5×)`)
  }
  await app.close()
  await bare.close()
  await appSite.close()
  await bareSite.close()
} finally {
  await browser.close()
  // ORVANE_BENCH_KEEP=1 leaves the built project for a profiler
  if (process.env.ORVANE_BENCH_KEEP === '1') console.log(`built project kept in ${work}`)
  else fs.rmSync(work, { recursive: true, force: true })
  fs.rmSync(bareDir, { recursive: true, force: true })
}
