// @vitest-environment node
// The start script run by the real shell, detached as the host runs it
// without a display, with a stand-in npm whose dev server is a small node
// server on the given port.
import { describe, it, expect, beforeAll, afterAll, afterEach, vi } from 'vitest'
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { debugStartScript, shellQuoted } from '@/services/debug/debugStartScript'

vi.setConfig({ testTimeout: 60000 })

const FAKE_NPM = `#!/bin/sh
echo "npm $*" >> "$NPM_CALLS"
[ "$1" = install ] && [ -n "$STOP_AFTER_INSTALL" ] && echo stop > "$STOP_AFTER_INSTALL"
[ "$1" = install ] && exit 0
port=$(echo "$*" | sed -n 's/.*--port \\([0-9]*\\).*/\\1/p')
exec node -e '
require("http").createServer((q, r) => r.end("served " + process.cwd())).listen(+process.argv[1], "127.0.0.1")
' "$port"
`

let root
const children = []

beforeAll(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-debug-script-"))
  fs.mkdirSync(path.join(root, 'bin'))
  fs.writeFileSync(path.join(root, 'bin', 'npm'), FAKE_NPM, { mode: 0o755 })
})
afterEach(() => {
  for (const child of children.splice(0)) {
    try { process.kill(-child.pid, 'SIGKILL') } catch { /* already ended */ }
  }
})
afterAll(() => fs.rmSync(root, { recursive: true, force: true }))

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
  })
}

async function waitFor(check, what) {
  for (let i = 0; i < 400; i += 1) {
    const value = await check()
    if (value) return value
    await new Promise((r) => setTimeout(r, 50))
  }
  throw new Error(`timed out waiting for ${what}`)
}

const fetchText = (port) => fetch(`http://127.0.0.1:${port}/`).then((r) => r.text(), () => null)
// The processes of a session: the detached script leads its own, and its dev server another.
const inSession = (session) => fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((pid) => {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8')
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
    return fields[0] !== 'Z' && Number(fields[3]) === session
  } catch { return false }
})
const alive = (pid) => { try { process.kill(pid, 0); return true } catch { return false } }

// A workspace whose name holds a blank and a quote, as a cache folder may.
function workspace(name) {
  const dir = path.join(root, `debug work's ${name}`)
  const projectDir = path.join(dir, 'debug-project')
  fs.mkdirSync(projectDir, { recursive: true })
  return { dir, paths: { projectDir, pidFile: path.join(dir, 'dev-server.pid'), stopFile: path.join(dir, 'dev-server.stop') } }
}

// Started the way the host starts the console without a display: its own session, output to a log.
// `args`: the editor's process id and start time, as the host passes them.
function runScript(dir, script, env = {}, args = []) {
  const file = path.join(dir, 'debug_start.sh')
  fs.writeFileSync(file, script)
  const log = fs.openSync(path.join(dir, 'console.log'), 'a')
  const child = spawn('sh', [file, ...args], {
    detached: true,
    stdio: ['ignore', log, log],
    env: { ...process.env, PATH: `${path.join(root, 'bin')}:${process.env.PATH}`, NPM_CALLS: path.join(dir, 'npm-calls'), ...env }
  })
  fs.closeSync(log)
  children.push(child)
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)))
  return { child, exited }
}

// A stand-in for an editor: a process of its own, not the script's parent.
function startEditor() {
  const editor = spawn('sleep', ['600'], { detached: true, stdio: 'ignore' })
  children.push(editor)
  const stat = fs.readFileSync(`/proc/${editor.pid}/stat`, 'utf8')
  const start = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]
  const gone = new Promise((resolve) => editor.on('exit', resolve))
  return { editor, args: [String(editor.pid), start], gone }
}

describe('the debug start script', () => {
  it('serves on 127.0.0.1 with a strict port and ends only the server it started when asked to stop', async () => {
    const { dir, paths } = workspace('a')
    const port = await freePort()
    const decoy = spawn('sleep', ['60'], { detached: true, stdio: 'ignore' })
    children.push(decoy)
    // an unrelated process whose id sits in the PID file is left alone
    fs.writeFileSync(paths.pidFile, `${decoy.pid}\n`)
    fs.writeFileSync(paths.stopFile, 'left over\n')
    const { exited } = runScript(dir, debugStartScript({ paths, port }))

    expect(await waitFor(() => fetchText(port), 'the dev server')).toBe(`served ${paths.projectDir}`)
    expect(alive(decoy.pid)).toBe(true)
    const calls = fs.readFileSync(path.join(dir, 'npm-calls'), 'utf8').trim().split('\n')
    expect(calls).toEqual(['npm install --no-audit --no-fund', `npm run dev -- --port ${port} --strictPort --host 127.0.0.1`])
    const serverPid = Number(fs.readFileSync(paths.pidFile, 'utf8'))
    expect(alive(serverPid)).toBe(true)

    fs.writeFileSync(paths.stopFile, 'stop\n')
    expect(await exited).toBe(0)
    expect(await fetchText(port)).toBeNull()
    expect(alive(serverPid)).toBe(false)
    expect(fs.existsSync(paths.pidFile)).toBe(false)
    expect(fs.existsSync(paths.stopFile)).toBe(false)
    expect(alive(decoy.pid)).toBe(true)
  })

  it('a new start ends the earlier debug server of the same project before it serves again', async () => {
    const { dir, paths } = workspace('b')
    const port = await freePort()
    const first = runScript(dir, debugStartScript({ paths, port }))
    await waitFor(() => fetchText(port), 'the first dev server')
    const firstServer = Number(fs.readFileSync(paths.pidFile, 'utf8'))

    const second = runScript(dir, debugStartScript({ paths, port }))
    await waitFor(() => !alive(firstServer), 'the first server to end')
    expect(await waitFor(() => fetchText(port), 'the second dev server')).toBe(`served ${paths.projectDir}`)
    expect(Number(fs.readFileSync(paths.pidFile, 'utf8'))).not.toBe(firstServer)
    expect(fs.readFileSync(path.join(dir, 'console.log'), 'utf8')).toContain(`Killing process with PID: ${firstServer}`)

    fs.writeFileSync(paths.stopFile, 'stop\n')
    expect(await second.exited).toBe(0)
    await first.exited
    expect(await fetchText(port)).toBeNull()
  })

  it('a console closed by its terminal ends the server with it', async () => {
    const { dir, paths } = workspace('c')
    const port = await freePort()
    const { child, exited } = runScript(dir, debugStartScript({ paths, port }))
    await waitFor(() => fetchText(port), 'the dev server')
    const serverPid = Number(fs.readFileSync(paths.pidFile, 'utf8'))
    process.kill(child.pid, 'SIGHUP')
    expect(await exited).toBe(129)
    await waitFor(() => !alive(serverPid), 'the server to end')
  })
})

describe('the debug start script watching its editor', () => {
  // Started in a session of its own, as a terminal's server runs it: nothing
  // the editor's end sends reaches it.
  it('ends its dev server once its editor is gone, and leaves another editor\'s server serving', async () => {
    const [a, b] = [startEditor(), startEditor()]
    const [one, two] = [workspace('editor a'), workspace('editor b')]
    const [portA, portB] = [await freePort(), await freePort()]
    const runA = runScript(one.dir, debugStartScript({ paths: one.paths, port: portA }), {}, a.args)
    const runB = runScript(two.dir, debugStartScript({ paths: two.paths, port: portB }), {}, b.args)
    await waitFor(() => fetchText(portA), 'the first dev server')
    await waitFor(() => fetchText(portB), 'the second dev server')
    const serverA = Number(fs.readFileSync(one.paths.pidFile, 'utf8'))

    process.kill(a.editor.pid, 'SIGKILL')
    await a.gone
    expect(await runA.exited).toBe(143)
    await waitFor(() => !alive(serverA), 'the first server to end')
    expect(await fetchText(portA)).toBeNull()
    expect(fs.readFileSync(path.join(one.dir, 'console.log'), 'utf8')).toContain('The editor has closed; stopping the dev server.')
    expect(await fetchText(portB)).toBe(`served ${two.paths.projectDir}`)

    process.kill(b.editor.pid, 'SIGTERM')
    expect(await runB.exited).toBe(143)
    await waitFor(async () => (await fetchText(portB)) === null, 'the second server to end')
  })

  it('killed hard, ends its dev server and leaves no watcher behind that could signal whatever takes its id later', async () => {
    const { args } = startEditor()
    const { dir, paths } = workspace('killed hard')
    const port = await freePort()
    const { child, exited } = runScript(dir, debugStartScript({ paths, port }), {}, args)
    await waitFor(() => fetchText(port), 'the dev server')
    const server = Number(fs.readFileSync(paths.pidFile, 'utf8'))
    // its group, should the test fail
    children.push({ pid: server })
    expect(inSession(child.pid).length).toBeGreaterThan(1)
    process.kill(child.pid, 'SIGKILL')
    await exited
    // the server, in a group of its own that nothing else ends, goes with the script
    await waitFor(() => !alive(server), 'the server to end')
    expect(await fetchText(port)).toBeNull()
    // what watches the dev server leaves with it; what watches the editor, which still runs, too
    await waitFor(() => inSession(child.pid).length === 0, 'the watchers to leave')
  })

  it('takes a process that holds its editor\'s id but started at another time for a gone editor', async () => {
    const other = startEditor()
    const { dir, paths } = workspace('reused id')
    const port = await freePort()
    const reused = [other.args[0], String(Number(other.args[1]) + 1)]
    const { exited } = runScript(dir, debugStartScript({ paths, port }), {}, reused)
    expect(await exited).toBe(143)
    expect(await fetchText(port)).toBeNull()
    expect(alive(other.editor.pid)).toBe(true)
  })
})

let mirrorCase = 0

describe('start script text', () => {
  const paths = { projectDir: "/c/it's here/debug-project", pidFile: '/c/w/dev-server.pid', stopFile: '/c/w/dev-server.stop' }

  it('single-quotes every path', () => {
    const script = debugStartScript({ paths, port: 3000 })
    expect(script).toContain(`project_dir='/c/it'\\''s here/debug-project'`)
    expect(script).toContain("pid_file='/c/w/dev-server.pid'")
    expect(script).toContain("stop_file='/c/w/dev-server.stop'")
    expect(shellQuoted("a'b")).toBe("'a'\\''b'")
  })

  it.each([
    [undefined, 'npm install --no-audit --no-fund'],
    ['', 'npm install --no-audit --no-fund'],
    ['http://mirror.example/npm/', 'npm install --no-audit --no-fund'],
    ["https://mirror.example/npm/ ; rm -rf ~", 'npm install --no-audit --no-fund'],
    ["https://mirror.example/it's", "npm install --registry=https://mirror.example/it's --no-audit --no-fund"],
    ['https://mirror.example/npm/', 'npm install --registry=https://mirror.example/npm/ --no-audit --no-fund']
  ])('the mirror setting %j installs with %j', async (mirror, install) => {
    const { dir, paths } = workspace(`mirror ${(mirrorCase += 1)}`)
    const env = { STOP_AFTER_INSTALL: paths.stopFile, ORVANE_NPM_REGISTRY_MIRROR: mirror }
    if (mirror === undefined) delete env.ORVANE_NPM_REGISTRY_MIRROR
    const { exited } = runScript(dir, debugStartScript({ paths, port: 1 }), env)
    expect(await exited).toBe(0)
    expect(fs.readFileSync(path.join(dir, 'npm-calls'), 'utf8')).toBe(`${install}\n`)
  })
})
