// Live debug in the real program, set up as the README leaves it: a display
// but no terminal program, so the host runs the start script detached into
// its log (real npm over the project's packages copied from the shared
// install); the dev server serves on 127.0.0.1:3000, edits in the design store
// reach the page in Chromium, stopping closes the port, and so does quitting
// the program while it serves, also where a terminal's server runs the script.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { createServer } from 'vite'
import { launchApp } from '../support/webdriver.js'
import { launchChromium } from '../support/chromium.js'
import { waitFor, WAIT_BOUND } from '../support/ports.js'
import { pointerClick } from '../support/pointer.js'
import { copyDependencies } from '../support/projectPackages.js'
import { uiRoot } from '../support/paths.js'
import { debugDesignStore, loadDebugManifest } from '../support/liveDebug.js'
import { spacedWriter } from '../../../src/utils/spacedWrites.js'

const PORT = 3000
const URL = `http://127.0.0.1:${PORT}`
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-live-debug-'))
const projectDir = path.join(home, 'cache', 'com.orvane.app', 'debug-workspace', 'debug-project')
// The temporary folder holds a blank and brackets, as a user's TMPDIR may: the
// debug console's start script there must still be admitted.
const tempDir = path.join(home, 'tmp dir (1)')
const consoleLog = path.join(tempDir, `orvane-${process.getuid()}`, 'debug-console.log')
let app
let browser

const portOpen = () => new Promise((resolve) => {
  const socket = net.connect(PORT, '127.0.0.1')
  socket.once('connect', () => { socket.destroy(); resolve(true) })
  socket.once('error', () => resolve(false))
})

before(async () => {
  assert.equal(await portOpen(), false, `port ${PORT} is taken; live debug serves there`)
  await copyDependencies(projectDir, await loadDebugManifest(createServer, uiRoot))
  fs.mkdirSync(tempDir)
  app = await launchApp({ dataHome: home, env: { TMPDIR: tempDir } })
  browser = await launchChromium()
})

after(async () => {
  await browser?.close()
  await app?.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

const inPage = (body, args = []) => app.session.execute(`const store = ${debugDesignStore}; ${body}`, args)
const debugButton = () => app.session.execute(`return document.querySelector('.debug-switch button')?.textContent.trim() ?? null`)
const clickDebugButton = () => app.session.execute(`document.querySelector('.debug-switch button').click(); return true`)
const consoleText = () => (fs.existsSync(consoleLog) ? fs.readFileSync(consoleLog, 'utf8') : '')
const shownTexts = () => app.session.execute(`return [...document.querySelectorAll('.el-message, .el-notification')].map((e) => e.textContent.trim())`)

// The welcome dialog of a start, closed with the pointer as a user does before anything else.
async function closeWelcome() {
  const welcomeShown = 'const box = document.querySelector(".welcome-dialog"); return Boolean(box) && getComputedStyle(box.closest(".el-overlay")).display !== "none"'
  await waitFor(() => app.session.execute(welcomeShown), { what: 'the welcome dialog' })
  await pointerClick(app, "document.querySelector('.welcome-dialog .el-dialog__headerbtn')")
  await waitFor(async () => !(await app.session.execute(welcomeShown)), { what: 'the welcome dialog to close' })
}

test('a design runs live on 127.0.0.1:3000, follows edits and new windows, and stops', { timeout: 600000 }, async () => {
  await waitFor(() => inPage('return store.canvasList.length === 1'), { what: 'the first window' })
  await closeWelcome()
  assert.equal(await debugButton(), '开始调试')
  assert.equal(await app.session.execute(`return document.querySelector('.debug-switch button').disabled`), true)
  await inPage(`store.addComponent({ id: 'ov-button-live1', type: 'ov-button', style: { left: '10px', top: '20px' } });
    const node = store.findComponentById(store.canvasComponents, 'ov-button-live1');
    store.updateComponentProps('ov-button-live1', { datas: { ...node.props.datas, buttonText: '第一版' } })`)

  await clickDebugButton()
  await waitFor(async () => (await debugButton()) === '停止调试', { what: 'debug mode to start' })
  // no terminal here: the start says the server runs in the background, and nothing failed
  await waitFor(async () => (await shownTexts()).some((t) => t.includes(`正在后台自动安装依赖并启动开发服务器（输出写入 ${consoleLog}）`)), {
    what: 'the notification of a start in the background'
  })
  assert.deepEqual((await shownTexts()).filter((t) => t.includes('失败')), [])
  await waitFor(async () => (await fetch(`${URL}/`).catch(() => null))?.ok, {
    timeout: 240000, interval: 500, what: `the dev server to serve\n${consoleText()}`
  })

  const allowedOrigin = async (origin) => (await fetch(`${URL}/`, { headers: { Origin: origin } })).headers.get('access-control-allow-origin')
  assert.equal(await allowedOrigin('http://localhost:5173'), 'http://localhost:5173')
  assert.equal(await allowedOrigin('http://example.org'), null)

  const page = await browser.newPage()
  await page.goto(`${URL}/#/`)
  await page.waitForFunction(() => document.querySelector('#ov-button-live1')?.textContent.includes('第一版'), null, { timeout: WAIT_BOUND })

  // a page the program must repair first (a stray end tag, harmless inside the style) is written
  // once with the repair and the edit: a second write right after the first is missed by the server
  const pageFile = path.join(projectDir, 'src/views/Page.vue')
  fs.writeFileSync(pageFile, fs.readFileSync(pageFile, 'utf8').replace('</style>', '/* </template> */\n</style>'))
  await inPage(`const node = store.findComponentById(store.canvasComponents, 'ov-button-live1');
    store.updateComponentProps('ov-button-live1', { datas: { ...node.props.datas, buttonText: '第二版' } })`)
  await page.waitForFunction(() => document.querySelector('#ov-button-live1')?.textContent.includes('第二版'), null, { timeout: WAIT_BOUND })
  assert.doesNotMatch(fs.readFileSync(pageFile, 'utf8'), /\/\* <\/template> \*\//)

  await inPage(`store.createCanvas('设置')`)
  const router = path.join(projectDir, 'src/router/index.js')
  await waitFor(() => fs.existsSync(path.join(projectDir, 'src/views/Page_2.vue')) && fs.readFileSync(router, 'utf8').includes("path: '/page_2'"), {
    what: 'the second page and its route'
  })
  // a fresh load of the address, as a user opening it would: a page already open may still
  // hold the router from before the new window, and the dev server's reload may cut a load short
  await waitFor(async () => {
    await page.goto('about:blank')
    await page.goto(`${URL}/#/page_2`).catch(() => null)
    return page.waitForSelector('.empty-canvas-notice', { timeout: 30000 }).then(() => true, () => false)
  }, { interval: 500, what: 'the second page in the served app' })
  await page.goto(`${URL}/#/`)
  await page.waitForFunction(() => document.querySelector('#ov-button-live1')?.textContent.includes('第二版'), null, { timeout: WAIT_BOUND })

  await clickDebugButton()
  await waitFor(async () => (await debugButton()) === '开始调试', { what: 'debug mode to stop' })
  await waitFor(async () => !(await portOpen()), { what: 'the dev server port to close' })
  assert.match(consoleText(), /Stop requested by the editor\./)
})

// The dev server of the debug project (its own Vite) drops a change of a file that follows the
// last one it reported within about 50 ms; the program's writer keeps a write that follows
// another of the same file, as an update after a repair does, far enough behind it to be seen.
test('a write right after another of the same file reaches the dev server of the debug project', { timeout: 600000 }, async () => {
  const { createServer: createDebugServer } = await import(path.join(projectDir, 'node_modules/vite/dist/node/index.js'))
  const root = fs.mkdtempSync(path.join(home, 'watched-'))
  const file = path.join(root, 'Page.vue')
  fs.writeFileSync(file, 'start')
  const server = await createDebugServer({ root, configFile: false, logLevel: 'silent', server: { middlewareMode: true, hmr: false } })
  try {
    await new Promise((resolve) => server.watcher.once('ready', resolve))
    // what the dev server reads at each change it reports, as its reload does
    const served = []
    const waiting = []
    server.watcher.on('change', (changed) => {
      if (changed !== file) return
      served.push(fs.readFileSync(file, 'utf8'))
      waiting.splice(0).forEach((resolve) => resolve())
    })
    const nextRead = () => new Promise((resolve) => waiting.push(resolve))
    // replaced whole, as the host writes a file
    const replace = async (target, text) => {
      fs.writeFileSync(`${target}.part`, text)
      fs.renameSync(`${target}.part`, target)
    }
    const write = spacedWriter(replace)
    for (const round of [1, 2, 3]) {
      // the second write is asked for the moment the server has read the first: the worst case
      const read = nextRead()
      await write(file, `repaired ${round}`)
      await read
      await write(file, `updated ${round}`)
      await waitFor(() => served.at(-1) === `updated ${round}`, { what: `the dev server to read "updated ${round}" last` })
    }
  } finally {
    await server.close()
  }
})

const running = (pid) => {
  try { return !/^\S+ \(.*\) [ZX]/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8')) } catch { return false }
}

// The title bar's × and then "不保存", pressed with the display's pointer as a user does.
async function quitWithThePointer() {
  await pointerClick(app, "document.querySelector('.custom-titlebar .close-button')")
  const letGo = "[...document.querySelectorAll('.el-message-box')].find((box) => box.offsetParent !== null && box.textContent.includes('未保存的更改'))?.querySelectorAll('button')"
  await waitFor(() => app.session.execute(`return Boolean(${letGo})`), { what: 'the unsaved-changes question' })
  await pointerClick(app, `[...${letGo}].find((b) => b.textContent.trim() === '不保存')`)
  await waitFor(() => !app.session.programRunning(), { what: 'the program to end' })
}

// Quitting while the dev server runs ends the start script, npm and Vite with the program, so
// the next start finds the port free.
test('quitting the program while the dev server runs closes the port', { timeout: 600000 }, async () => {
  const pidFile = path.join(path.dirname(projectDir), 'dev-server.pid')
  let group = null
  try {
    await clickDebugButton()
    await waitFor(async () => (await debugButton()) === '停止调试', { what: 'debug mode to start again' })
    await waitFor(async () => (await fetch(`${URL}/`).catch(() => null))?.ok, {
      timeout: 240000, interval: 500, what: `the dev server to serve again\n${consoleText()}`
    })
    group = Number(fs.readFileSync(pidFile, 'utf8'))
    assert.equal(running(group), true)

    // the title bar's ×, pressed with the pointer while a notice shows where the start's notices
    // show (they may have gone by now), and the work let go
    await app.session.execute(`document.querySelector('#app').__vue_app__.config.globalProperties
      .$notify({ title: '开发服务器', message: '正在后台自动安装依赖并启动开发服务器', duration: 0 })`)
    await waitFor(async () => (await shownTexts()).length > 0, { what: 'the notice' })
    await quitWithThePointer()

    await waitFor(async () => !(await portOpen()), { what: 'the dev server port to close with the program' })
    await waitFor(() => !running(group), { what: 'the dev server\'s processes to end with the program' })
  } finally {
    // whatever happened, nothing of this test keeps the port
    if (group && running(group)) process.kill(-group, 'SIGKILL')
  }
})

// A terminal that hands its command to a server of its own, as some desktops' terminals do: the
// script runs outside the program's process groups, where nothing the program's end sends reaches
// it. Here the test plays that server.
test('quitting the program ends a dev server that a terminal\'s server runs', { timeout: 600000 }, async () => {
  await app.quit({ keepData: true })
  const bin = path.join(home, 'terminal-bin')
  const request = path.join(home, 'terminal-request')
  fs.mkdirSync(bin)
  fs.writeFileSync(path.join(bin, 'x-terminal-emulator'),
    `#!/bin/sh\n[ "$1" = -e ] && shift\nprintf '%s\\n' "$@" > '${request}.part' && mv '${request}.part' '${request}'\n`, { mode: 0o755 })
  app = await launchApp({ dataHome: home, env: { TMPDIR: path.join(home, 'tmp'), PATH: `${bin}:${process.env.PATH}` } })
  const pidFile = path.join(path.dirname(projectDir), 'dev-server.pid')
  let group = null
  try {
    await waitFor(() => inPage('return store.canvasList.length === 1'), { what: 'the first window' })
    await closeWelcome()
    await inPage(`store.addComponent({ id: 'ov-button-live2', type: 'ov-button', style: { left: '10px', top: '20px' } })`)
    await clickDebugButton()
    await waitFor(() => fs.existsSync(request), { what: 'the terminal to be asked' })
    const [program, ...args] = fs.readFileSync(request, 'utf8').trim().split('\n')
    const log = fs.openSync(path.join(home, 'terminal-server.log'), 'a')
    const served = spawn(program, args, { detached: true, stdio: ['ignore', log, log] })
    fs.closeSync(log)
    let scriptEnded = false
    served.on('exit', () => { scriptEnded = true })
    await waitFor(async () => (await fetch(`${URL}/`).catch(() => null))?.ok, {
      timeout: 240000, interval: 500, what: 'the dev server to serve from the terminal\'s server'
    })
    group = Number(fs.readFileSync(pidFile, 'utf8'))

    await quitWithThePointer()
    await waitFor(() => scriptEnded, { what: `the script to end with the program\n${fs.readFileSync(path.join(home, 'terminal-server.log'), 'utf8')}` })
    await waitFor(async () => !(await portOpen()), { what: 'the dev server port to close with the program' })
    await waitFor(() => !running(group), { what: 'the dev server\'s processes to end with the program' })
  } finally {
    if (group && running(group)) process.kill(-group, 'SIGKILL')
  }
})
