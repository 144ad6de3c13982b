import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { spawn, execFileSync } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

// A stand-in npm that streams lines for a long while, so the program is quit mid-install; it
// notes its process id.
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-closing-'))
const bin = path.join(home, 'bin')
const npmPid = path.join(home, 'npm.pid')
fs.mkdirSync(bin)
fs.writeFileSync(path.join(bin, 'npm'), `#!/bin/sh\necho $$ > '${npmPid}'\ni=0\nwhile [ $i -lt 20000 ]; do echo "npm line $i"; i=$((i+1)); sleep 0.02; done\n`, { mode: 0o755 })
const running = (pid) => {
  try { return !/^\S+ \(.*\) [ZX]/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8')) } catch { return false }
}
const project = path.join(home, 'project')
fs.mkdirSync(project)
fs.writeFileSync(path.join(project, 'package.json'), '{"name":"closing","version":"1.0.0"}')

let app
let windowManager
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: app.display }, stdio: 'pipe' }).toString().trim()

before(async () => {
  app = await launchApp({ recordExit: true, env: { PATH: `${bin}:${process.env.PATH}` } })
  // Alt+F4 is the window manager's close
  windowManager = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' })
  await waitFor(() => { xdotool('get_desktop'); return true }, { what: 'the window manager' })
})
after(async () => {
  await app?.quit()
  windowManager?.kill()
  fs.rmSync(home, { recursive: true, force: true })
})

const call = (name, args) => app.session.executeAsync(
  `const done = arguments[arguments.length - 1];
   window.__ORVANE_INTERNALS__.invoke(arguments[0], arguments[1]).then(done, (e) => done('error: ' + e))`,
  [name, args]
)
// Subscribes as the page's listen helper does; what arrives is kept in window[store].
const listen = (event, store) => app.session.executeAsync(
  `const done = arguments[arguments.length - 1];
   const bridge = window.__ORVANE_INTERNALS__;
   window[arguments[1]] = [];
   const handler = bridge.transformCallback((e) => window[arguments[1]].push(e));
   bridge.invoke('plugin:event|listen', { event: arguments[0], target: { kind: 'Any' }, handler }).then(done)`,
  [event, store]
)
const received = (store) => app.session.execute('return window[arguments[0]]', [store])

const inPage = (script) => app.session.execute(script)
const DESIGN = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"
const saveQuestions = () => inPage(
  "return [...document.querySelectorAll('.el-message-box')].filter((box) => box.offsetParent !== null && box.textContent.includes('未保存的更改')).length"
)

test('a close request asks the page while it listens, the window stays until the user agrees, and quitting during work ends cleanly', async () => {
  await waitFor(() => inPage(`return Boolean(document.querySelector('.app-container')) && ${DESIGN}.canvasList.length === 1`), { what: 'the editor' })
  await inPage(`window.__unsaved = false;
    document.addEventListener('project-status-changed', (e) => { if (e.detail.hasUnsavedChanges) window.__unsaved = true });
    ${DESIGN}.addComponent({ id: 'el-button-closing1', type: 'el-button', style: { left: '10px', top: '10px' } })`)
  await waitFor(() => inPage('return window.__unsaved'), { what: 'the design to have unsaved changes' })

  // the editor listens from its start; this listener sees the same requests
  const eventId = await listen('window-close-requested', '__closeRequests')
  assert.equal(typeof eventId, 'number')
  assert.equal(await call('plugin:window|close', { label: 'main' }), null)
  await waitFor(async () => (await received('__closeRequests')).length === 1, { what: 'the close request from the page' })
  await waitFor(async () => (await saveQuestions()) === 1, { what: 'the save question' })
  const windowId = xdotool('search', '--onlyvisible', '--name', 'Orvane').split('\n')[0]
  xdotool('windowactivate', '--sync', windowId)
  xdotool('key', '--clearmodifiers', 'alt+F4')
  await waitFor(async () => (await received('__closeRequests')).length === 2, { what: 'the close request from Alt+F4' })
  const requests = await received('__closeRequests')
  assert.deepEqual(requests.map((r) => [r.event, r.payload]), [['window-close-requested', null], ['window-close-requested', null]])
  assert.equal(await saveQuestions(), 1)
  assert.equal(await app.session.title(), 'Orvane - 桌面端UI生成工具')

  // quitting while an install streams its lines and a dialog is open
  await listen('build-log', '__buildLog')
  const install = call('npm_install_dependencies', { projectPath: project })
  install.catch(() => {})
  await waitFor(async () => (await received('__buildLog')).some((e) => /npm line/.test(JSON.stringify(e.payload))),
    { what: 'the install to stream lines' })
  app.session.executeAsync("window.__ORVANE_INTERNALS__.invoke('select_folder_dialog', { title: '选择文件夹' }); arguments[0]()")
  await waitFor(() => { xdotool('search', '--onlyvisible', '--name', '选择文件夹'); return true }, { what: 'the dialog to open' })

  // the user lets the changes go: the editor stops listening and closes
  assert.equal(await call('plugin:event|unlisten', { event: 'window-close-requested', eventId }), null)
  inPage("[...document.querySelectorAll('.el-message-box button')].find((b) => b.textContent.trim() === '不保存').click()").catch(() => {})
  assert.equal(await app.exitStatus(), 0)
  assert.doesNotMatch(app.log(), /CRITICAL|assert/i)
  // the install's npm ends with the program
  const npm = Number(fs.readFileSync(npmPid, 'utf8'))
  await waitFor(() => !running(npm), { what: 'the install\'s npm to end with the program' })

  // a wait on the page of a program that has ended gives up at once, whatever its time limit
  await assert.rejects(waitFor(() => inPage('return false'), { timeout: 24 * 3600 * 1000, what: 'the ended page' }), /the program has ended/)
})
