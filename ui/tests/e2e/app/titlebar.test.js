import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { spawn, execFileSync } from 'node:child_process'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

// Minimising, maximising and moving need a window manager on the private display.
const app = await launchApp()
const windowManager = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' })

const hostAsks = (command) => app.session.executeAsync(
  `const done = arguments[arguments.length - 1];
   window.__ORVANE_INTERNALS__.invoke(arguments[0], { label: 'main' }).then(done, (e) => done('error: ' + e))`,
  [command]
)
const click = async (selector) => app.session.click(await app.session.find(selector))
const pointer = (...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: app.display } })

// Until the host answers its window commands the title bar can only log.
const answer = await hostAsks('plugin:window|is_maximized')
const skip = typeof answer === 'boolean' ? false : `the host does not answer window commands: ${answer}`

before(async () => {
  await waitFor(() => app.session.execute('return !!document.querySelector(".custom-titlebar .minimize-button")'), { what: 'the title bar' })
  // the welcome dialog covers the editor one second after start
  await waitFor(() => app.session.execute('return !!document.querySelector(".welcome-dialog")'), { what: 'the welcome dialog' })
  await click('.welcome-dialog .el-dialog__headerbtn')
  await waitFor(() => app.session.execute('return !document.querySelector(".el-overlay-dialog") || getComputedStyle(document.querySelector(".el-overlay")).display === "none"'), { what: 'the dialog to close' })
})
after(async () => {
  await app.quit()
  windowManager.kill()
})

test('the maximise button and a double click on the title toggle the maximised window', { skip }, async () => {
  const normal = await app.session.windowRect()
  await click('.custom-titlebar .maximize-button')
  await waitFor(async () => (await hostAsks('plugin:window|is_maximized')) === true, { what: 'maximised' })
  await waitFor(async () => (await app.session.windowRect()).width > normal.width, { what: 'a wider window' })

  const title = await app.session.find('.custom-titlebar .titlebar-title')
  await app.session.actions([{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [
      { type: 'pointerMove', origin: { 'element-6066-11e4-a52e-4f735466cecf': title }, x: 0, y: 0 },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }
    ]
  }])
  await waitFor(async () => (await hostAsks('plugin:window|is_maximized')) === false, { what: 'restored' })
})

test('pressing on the title area and moving the pointer moves the window', { skip }, async () => {
  const start = await app.session.windowRect()
  const x = start.x + 300
  const y = start.y + 16
  pointer('mousemove', x, y)
  pointer('mousedown', 1)
  for (let step = 1; step <= 10; step++) pointer('mousemove', x + step * 12, y + step * 8)
  pointer('mouseup', 1)
  const moved = await waitFor(async () => {
    const rect = await app.session.windowRect()
    return rect.x !== start.x || rect.y !== start.y ? rect : null
  }, { what: 'the window to move' })
  assert.ok(moved.x > start.x && moved.y > start.y, `moved from ${JSON.stringify(start)} to ${JSON.stringify(moved)}`)
})

test('the minimise button minimises the window', { skip }, async () => {
  await click('.custom-titlebar .minimize-button')
  await waitFor(async () => (await hostAsks('plugin:window|is_minimized')) === true, { what: 'minimised' })
})

test('the close button ends the program', { skip }, async () => {
  await app.session.execute('document.querySelector(".custom-titlebar .close-button").click()')
  await waitFor(async () => {
    try {
      await app.session.execute('return 1')
      return false
    } catch {
      return true
    }
  }, { what: 'the window to close' })
})
