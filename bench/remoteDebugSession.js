// The real program's window driven through the web engine's own remote
// inspector in place of the automation driver: the program started under the
// test display server with the inspector's HTTP server on a free loopback
// port, the page reached over its socket. Unlike the driver, the inspector
// can ask the engine for a full collection, so memory can be read with the
// garbage gone. The editor is up and its welcome dialog gone when it answers.
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { createRequire } from 'node:module'
import { descendants, running } from '../ui/tests/e2e/support/webdriver.js'
import { freePort, waitFor } from '../ui/tests/e2e/support/ports.js'
import { startXvfb } from '../ui/tests/e2e/support/xvfb.js'
import { buildDir, distDir, executable, uiRoot } from '../ui/tests/e2e/support/paths.js'
import { CLOSE_WELCOME } from './realWindow.js'

// The UI's own WebSocket client; this folder has no packages.
const WebSocket = createRequire(path.join(uiRoot, 'package.json'))('ws')

const DESIGN_STORE = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"
const START_TIMEOUT = 60000

// One socket to the inspector; messages for the page go through the page
// target it announces, which changes when the page is loaded anew.
async function connect(url) {
  const socket = new WebSocket(url)
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  const pending = new Map()
  let target = null
  let next = 0
  socket.on('message', (data) => {
    const message = JSON.parse(String(data))
    if (message.method === 'Target.targetCreated' && message.params.targetInfo.type === 'page') target = message.params.targetInfo.targetId
    if (message.method === 'Target.targetDestroyed' && message.params.targetId === target) target = null
    if (message.method !== 'Target.dispatchMessageFromTarget') return
    const inner = JSON.parse(message.params.message)
    const waiting = pending.get(inner.id)
    if (!waiting) return
    pending.delete(inner.id)
    if (inner.error) waiting.reject(new Error(`${waiting.method}: ${inner.error.message}`))
    else waiting.resolve(inner.result)
  })
  socket.on('close', () => {
    for (const waiting of pending.values()) waiting.reject(new Error(`${waiting.method}: the inspector's socket closed`))
    pending.clear()
  })
  const send = (method, params = {}) => {
    if (!target) return Promise.reject(new Error(`${method}: no page to inspect`))
    const id = ++next
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, method })
      socket.send(JSON.stringify({ id, method: 'Target.sendMessageToTarget', params: { targetId: target, message: JSON.stringify({ id, method, params }) } }))
    })
  }
  return { send, close: () => socket.close() }
}

// `program` is the build's own unless another host is named; `env` reaches it.
export async function launchInspectedEditor({ program: binary = executable, env = {} } = {}) {
  const xvfb = await startXvfb()
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-inspected-'))
  const port = await freePort()
  const program = spawn(binary, [], {
    env: {
      ...process.env,
      ...env,
      DISPLAY: xvfb.display,
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config')
    },
    stdio: 'ignore'
  })
  let inspector
  const quit = async () => {
    inspector?.close()
    const processes = [program.pid, ...descendants(program.pid)]
    program.kill('SIGTERM')
    await waitFor(() => !processes.some(running), { timeout: 10000, what: 'the program to end' }).catch(() => {
      for (const pid of processes.filter(running)) {
        try { process.kill(pid, 'SIGKILL') } catch { /* already gone */ }
      }
    })
    xvfb.stop()
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
  }
  try {
    // the page's socket is listed on the inspector's own page once the page loads
    const socketPath = await waitFor(async () => /\/socket\/\d+\/\d+\/WebPage/.exec(await (await fetch(`http://127.0.0.1:${port}/`)).text())?.[0], { timeout: START_TIMEOUT, what: 'the inspector' })
    inspector = await connect(`ws://127.0.0.1:${port}${socketPath}`)
    const run = async (fn, arg) => {
      const expression = `(async () => { window.store = () => ${DESIGN_STORE}; return await (${fn})(${JSON.stringify(arg ?? null)}) })()`
      // the engine hands back the promise, then awaits it on its own call;
      // the inspector holds the promise until its group is let go of
      const objectGroup = 'bench'
      try {
        const promise = await inspector.send('Runtime.evaluate', { expression, objectGroup })
        if (promise.wasThrown) throw new Error(`in the page: ${promise.result.description}`)
        const { result, wasThrown } = await inspector.send('Runtime.awaitPromise', { promiseObjectId: promise.result.objectId, returnByValue: true })
        if (wasThrown) throw new Error(`in the page: ${result.description ?? result.value}`)
        return result.value
      } finally {
        await inspector.send('Runtime.releaseObjectGroup', { objectGroup }).catch(() => {})
      }
    }
    const editorReady = () => run(() => Boolean(document.querySelector('.palette-item') && document.querySelector('.canvas-content'))).catch(() => false)
    await waitFor(editorReady, { timeout: START_TIMEOUT, what: 'the editor' })
    // the program lets no script reload its editor, so the welcome is closed as a user closes it
    await waitFor(() => run(new Function(CLOSE_WELCOME)).catch(() => false), { timeout: START_TIMEOUT, what: 'the welcome to close' })
    const welcomeGone = () => run(() => !document.querySelector('.welcome-dialog')?.offsetParent).catch(() => false)
    await waitFor(welcomeGone, { timeout: START_TIMEOUT, what: 'the editor without its welcome' })
    return {
      run,
      // a full collection of the page's script heap
      collect: () => inspector.send('Heap.gc'),
      processes: () => descendants(program.pid),
      quit
    }
  } catch (error) {
    await quit()
    throw error
  }
}

// ---- the web process's memory at rest

export const COLLECTIONS = 2
export const REST_SECONDS = 10

const nameOf = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
  } catch {
    return ''
  }
}

export function webProcessOf(editor) {
  const pid = editor.processes().find((candidate) => nameOf(candidate) === 'WebKitWebProces')
  if (!pid) throw new Error('no web process found')
  return pid
}

// Its anonymous and whole PSS in MB.
function rollupOf(pid) {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)[1]) / 1024
  return { anon: field('Pss_Anon'), pss: field('Pss') }
}

// After COLLECTIONS full collections, the lowest of readings once a second
// over REST_SECONDS: the allocator hands freed pages back in its own time.
export async function restingMemory(editor, pid) {
  for (let i = 0; i < COLLECTIONS; i++) await editor.collect()
  const readings = []
  for (let second = 0; second < REST_SECONDS; second++) {
    await new Promise((resolve) => setTimeout(resolve, 1000))
    readings.push(rollupOf(pid))
  }
  return readings.reduce((low, reading) => (reading.anon < low.anon ? reading : low))
}

// ---- the program and the bare host side by side

// The same built editor in the bare WebKitGTK host, painted on the processor
// without the compositor, as the program chooses where the GPU is only
// emulated.
export const bareHost = (ui = distDir) => ({ program: path.join(buildDir, 'bench', 'bench_bare_host'), env: { BENCH_BARE_UI: ui, WEBKIT_DISABLE_COMPOSITING_MODE: '1' } })

export const loadAverage = () => os.loadavg()[0].toFixed(1)

// Each run a fresh program and a fresh bare host at the same time; the load
// average before the first and after each run.
export async function sideBySide(count, soak) {
  const loads = [loadAverage()]
  const runs = { program: [], bare: [] }
  for (let run = 0; run < count; run++) {
    const [program, bare] = await Promise.all([soak(run, 'program'), soak(run, 'bare')])
    runs.program.push(program)
    runs.bare.push(bare)
    loads.push(loadAverage())
  }
  return { runs, loads: `${Math.min(...loads)}–${Math.max(...loads)}` }
}
