import { spawn } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { freePort, waitFor } from './ports.js'
import { startXvfb } from './xvfb.js'
import { executable } from './paths.js'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

class WebDriverError extends Error {}
// A command that failed because the program is gone: no wait can succeed after it.
class ProgramEndedError extends WebDriverError {
  final = true
}

// Every process below pid (the program and its web processes), read from /proc.
export function descendants(pid) {
  const found = []
  const walk = (parent) => {
    let tasks
    try { tasks = fs.readdirSync(`/proc/${parent}/task`) } catch { return }
    for (const task of tasks) {
      let children
      try { children = fs.readFileSync(`/proc/${parent}/task/${task}/children`, 'utf8') } catch { continue }
      for (const child of children.split(' ').filter(Boolean).map(Number)) {
        found.push(child)
        walk(child)
      }
    }
  }
  walk(pid)
  return found
}

// Processor ticks (user + system) of the processes `pids` so far; one that ended counts none.
export function processorTicks(pids) {
  let ticks = 0
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')
      ticks += Number(fields[11]) + Number(fields[12])
    } catch { /* the process ended */ }
  }
  return ticks
}

export function running(pid) {
  try {
    return !/^\S+ \(.*\) [ZX]/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'))
  } catch {
    return false
  }
}

// A minimal W3C WebDriver client for WebKitWebDriver driving the real program.
export class Session {
  constructor(base, id) {
    this.base = base
    this.id = id
  }

  async cmd(method, route, body) {
    try {
      const res = await fetch(`${this.base}/session/${this.id}${route}`, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body)
      })
      const json = await res.json()
      if (!res.ok) throw new WebDriverError(`${method} ${route}: ${json.value?.error} ${json.value?.message}`)
      return json.value
    } catch (error) {
      if (this.programRunning && !this.programRunning()) {
        throw new ProgramEndedError(`${method} ${route}: the program has ended (${error.message})`, { cause: error })
      }
      throw error
    }
  }

  execute(script, args = []) { return this.cmd('POST', '/execute/sync', { script, args }) }
  executeAsync(script, args = []) { return this.cmd('POST', '/execute/async', { script, args }) }
  title() { return this.cmd('GET', '/title') }
  url() { return this.cmd('GET', '/url') }
  windowRect() { return this.cmd('GET', '/window/rect') }
  setWindowRect(rect) { return this.cmd('POST', '/window/rect', rect) }
  async find(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css })
    return v[ELEMENT]
  }
  click(el) { return this.cmd('POST', `/element/${el}/click`, {}) }
  text(el) { return this.cmd('GET', `/element/${el}/text`) }
  screenshot() { return this.cmd('GET', '/screenshot') }
  actions(actions) { return this.cmd('POST', '/actions', { actions }) }
  async close() {
    try { await this.cmd('DELETE', '') } catch { /* the window may already be gone */ }
  }
}

// The driver starts the program through this script, which keeps the exit status the
// driver would otherwise reap unseen.
function exitRecorder(home, program) {
  const script = path.join(home, 'record-exit.sh')
  const statusFile = path.join(home, 'exit-status')
  fs.writeFileSync(script, '#!/bin/sh\n"$ORVANE_RECORDED_PROGRAM" "$@"\necho $? > "$ORVANE_EXIT_STATUS_FILE"\n', { mode: 0o755 })
  return {
    binary: script,
    env: { ORVANE_RECORDED_PROGRAM: program, ORVANE_EXIT_STATUS_FILE: statusFile },
    exitStatus: () => waitFor(() => fs.existsSync(statusFile) && fs.readFileSync(statusFile, 'utf8').trim(), { what: 'the program to exit' })
      .then(Number)
  }
}

// The driver starts the program through this script, which gives the program a standard output
// that nobody ever reads (a pipe into a program that only sleeps).
function unreadOutput(home, program) {
  const script = path.join(home, 'unread-output.sh')
  fs.writeFileSync(script, '#!/bin/sh\n"$ORVANE_RECORDED_PROGRAM" "$@" | sleep 600\n', { mode: 0o755 })
  return { binary: script, env: { ORVANE_RECORDED_PROGRAM: program } }
}

// Starts Xvfb, WebKitWebDriver and the program (`program`, else the build's own); `env` reaches the program. With
// `recordExit` the result's exitStatus() waits for the program to end and gives its status;
// with `unreadStdout` the program's standard output is a pipe nobody reads.
export async function launchApp({ program = executable, env = {}, dataHome, recordExit = false, unreadStdout = false } = {}) {
  const xvfb = await startXvfb()
  const home = dataHome || fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-app-'))
  const recorder = recordExit ? exitRecorder(home, program) : unreadStdout ? unreadOutput(home, program) : null
  const port = await freePort()
  const driverEnv = {
    ...process.env,
    DISPLAY: xvfb.display,
    ORVANE_WEBVIEW_AUTOMATION: 'true',
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    ...recorder?.env,
    ...env
  }
  let driverLog = ''
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env: driverEnv, stdio: ['ignore', 'pipe', 'pipe'] })
  driver.stdout.on('data', (d) => { driverLog += d })
  driver.stderr.on('data', (d) => { driverLog += d })
  const base = `http://127.0.0.1:${port}`
  await waitFor(async () => (await fetch(`${base}/status`)).ok, { what: 'WebKitWebDriver' })
  const res = await fetch(`${base}/session`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: recorder?.binary ?? program, args: [] } } }
    })
  })
  const json = await res.json()
  if (!res.ok) {
    driver.kill()
    xvfb.stop()
    throw new Error(`no session: ${JSON.stringify(json)}\n${driverLog}`)
  }
  const session = new Session(base, json.value.sessionId)
  session.programRunning = () => descendants(driver.pid).some(running)
  const app = {
    session,
    display: xvfb.display,
    dataHome: home,
    log: () => driverLog,
    // the program and its web processes, now
    processes: () => descendants(driver.pid),
    exitStatus: recorder?.exitStatus,
    async quit({ keepData = false } = {}) {
      const programs = descendants(driver.pid)
      await session.close()
      driver.kill()
      // the web processes write their caches until they end; wait for them
      // before the profile folder is removed. This is clean-up, not a check:
      // what outlives a short while is killed, as some of a program whose
      // session the driver ended do
      await waitFor(() => !programs.some(running), { timeout: 20000, what: 'program exit' }).catch(() => {
        for (const pid of programs.filter(running)) {
          try { process.kill(pid, 'SIGKILL') } catch { /* already gone */ }
        }
      })
      xvfb.stop()
      // web processes of a program that ended on its own are no longer below the driver
      // and may still be writing their caches
      if (!keepData && !dataHome) {
        await waitFor(() => { fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }); return true },
          { what: 'the profile folder to go' })
      }
    }
  }
  // a page that never loads must not leave the display and the driver running,
  // which would keep the test file from ever ending
  try {
    await waitFor(async () => (await session.execute('return document.readyState')) === 'complete', { what: 'page load' })
  } catch (error) {
    await app.quit()
    throw error
  }
  return app
}
