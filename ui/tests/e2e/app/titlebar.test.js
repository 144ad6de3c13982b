import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { spawn, execFileSync } from 'node:child_process'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

const app = await launchApp({ recordExit: true })
const { session } = app
const onDisplay = { env: { ...process.env, DISPLAY: app.display } }
// Minimising, maximising and moving need a window manager on the private display.
const windowManager = spawn('openbox', ['--sm-disable'], { ...onDisplay, stdio: 'ignore' })
// Pointer events through the display, as a mouse makes them: only these let the window
// manager see the button held, which the driver's own pointer actions never show it.
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { ...onDisplay, stdio: 'pipe' }).toString().trim()

const hostSays = (command) => session.executeAsync(
  `const done = arguments[arguments.length - 1];
   window.__ORVANE_INTERNALS__.invoke(arguments[0], { label: 'main' }).then(done, (e) => done('error: ' + e))`,
  [command]
)
const click = async (selector) => session.click(await session.find(selector))
const maximizeIcon = () => session.execute('return document.querySelector(".custom-titlebar .maximize-button").innerHTML')

// A point in the free part of the title area, on the screen; the window has no frame of
// its own. `shift` moves it to the left.
async function titlePoint(shift = 0) {
  const rect = await session.windowRect()
  const box = await session.execute(
    'const r = document.querySelector(".custom-titlebar .titlebar-left").getBoundingClientRect(); return { x: r.right - 60 - arguments[0], y: r.y + r.height / 2 }',
    [shift]
  )
  return { x: Math.round(rect.x + box.x), y: Math.round(rect.y + box.y) }
}

let screen
let normal
let restoredIcon

before(async () => {
  // The welcome dialog would cover the title bar: an older version's stored choice turns it
  // off, and the editor drops that key once it has read it. Set too late, the dialog shows and
  // is closed, which can take long on a busy machine.
  await session.execute("localStorage.setItem('orvane_dontShowWelcome', 'true')")
  await waitFor(() => { xdotool('get_desktop'); return true }, { what: 'the window manager' })
  const [width, height] = xdotool('getdisplaygeometry').split(/\s+/).map(Number)
  screen = { width, height }
  await waitFor(() => session.execute("return localStorage.getItem('orvane_dontShowWelcome') === null || !!document.querySelector('.welcome-dialog')"),
    { what: 'the editor to read the welcome choice' })
  if (await session.execute("return !!document.querySelector('.welcome-dialog')")) {
    await click('.welcome-dialog .el-dialog__headerbtn')
    await waitFor(() => session.execute('return getComputedStyle(document.querySelector(".welcome-dialog").closest(".el-overlay")).display === "none"'),
      { what: 'the welcome dialog to close' })
  }
  normal = await session.windowRect()
  restoredIcon = await maximizeIcon()
})
after(async () => {
  await app.quit()
  windowManager.kill()
})

// The host, the window's size and the button's icon all agree on the state.
async function waitForMaximized(maximized) {
  let seen
  await waitFor(async () => {
    const rect = await session.windowRect()
    seen = { host: await hostSays('plugin:window|is_maximized'), rect, restoredIcon: (await maximizeIcon()) === restoredIcon }
    const sized = maximized ? rect.width === screen.width && rect.height === screen.height
      : rect.width === normal.width && rect.height === normal.height
    return seen.host === maximized && sized && seen.restoredIcon === !maximized
  }, { what: maximized ? 'a maximised window' : 'a restored window' }).catch((e) => {
    throw new Error(`${e.message}; last seen ${JSON.stringify(seen)}`)
  })
}

test('the maximise button maximises the window and restores it', async () => {
  await click('.custom-titlebar .maximize-button')
  await waitForMaximized(true)
  await click('.custom-titlebar .maximize-button')
  await waitForMaximized(false)
  assert.deepEqual(await session.windowRect(), normal)
})

test('a double click on the title maximises the window and another restores it', async () => {
  // each pair at its own point, or the second pair would count on as a third and fourth click
  for (const [shift, maximized] of [[0, true], [40, false]]) {
    const { x, y } = await titlePoint(shift)
    xdotool('mousemove', x, y, 'click', '--repeat', 2, '--delay', 80, 1)
    await waitForMaximized(maximized)
  }
  assert.deepEqual(await session.windowRect(), normal)
})

test('pressing on the title and moving the pointer carries the window along', async () => {
  const start = await session.windowRect()
  const press = await titlePoint()
  const target = { x: press.x + 120, y: press.y + 80 }
  xdotool('mousemove', press.x, press.y, 'mousedown', 1)
  // the host hears of the press a moment later and lets the window go on the next motion,
  // so the pointer keeps moving until the window follows
  let wiggle = 0
  await waitFor(async () => {
    wiggle ^= 1
    xdotool('mousemove', target.x - wiggle, target.y)
    return (await session.windowRect()).x !== start.x
  }, { what: 'the window to follow the pointer' })
  xdotool('mousemove', target.x, target.y, 'mouseup', 1)
  const expected = { ...start, x: start.x + 120, y: start.y + 80 }
  await waitFor(async () => {
    const rect = await session.windowRect()
    return rect.x === expected.x && rect.y === expected.y
  }, { what: `the window at ${expected.x},${expected.y}` })
  assert.deepEqual(await session.windowRect(), expected)
})

// The point of a page element on the screen.
async function screenPoint(selector) {
  const rect = await session.windowRect()
  const box = await session.execute('const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }', [selector])
  return { x: Math.round(rect.x + box.x), y: Math.round(rect.y + box.y) }
}

const hintShown = (text) => session.execute(
  'return [...document.querySelectorAll(".el-popper")].some((tip) => tip.textContent.trim() === arguments[0] && getComputedStyle(tip).display !== "none")', [text])

test('the hint of a title-bar button goes once the button is clicked and its dialog opens under the pointer', async () => {
  for (const [button, hint, dialog, close] of [
    ['.update-settings-button', '更新设置', '.el-dialog', '.el-dialog__headerbtn'],
    ['.help-button', '帮助与欢迎', '.welcome-dialog', '.welcome-dialog .el-dialog__headerbtn']
  ]) {
    const point = await screenPoint(`.custom-titlebar ${button}`)
    xdotool('mousemove', point.x, point.y)
    await waitFor(() => hintShown(hint), { what: `the hint ${hint}` })
    xdotool('click', 1)
    await waitFor(() => session.execute('return [...document.querySelectorAll(arguments[0])].some((el) => el.getBoundingClientRect().width > 0)', [dialog]), { what: `the dialog of ${hint}` })
    await waitFor(async () => !(await hintShown(hint)), { what: `the hint ${hint} to go` })
    await session.execute('[...document.querySelectorAll(arguments[0])].find((el) => el.getBoundingClientRect().width > 0).click()', [close])
    await waitFor(() => session.execute('return ![...document.querySelectorAll(".el-overlay")].some((el) => getComputedStyle(el).display !== "none")'), { what: `the dialog of ${hint} to close` })
    xdotool('mousemove', point.x, point.y + 300)
  }
})

const WELCOME_SHOWN = 'return [...document.querySelectorAll(".welcome-dialog")].some((el) => el.getBoundingClientRect().width > 0)'

test('while a dialog is open the maximise button takes the pointer\'s presses, and the dialog stays open', async () => {
  await session.execute('document.querySelector(".custom-titlebar .help-button").click()')
  await waitFor(() => session.execute(WELCOME_SHOWN), { what: 'the welcome dialog' })
  // the button moves with the window: its point is taken anew for each press
  for (const maximized of [true, false]) {
    const point = await screenPoint('.custom-titlebar .maximize-button')
    xdotool('mousemove', point.x, point.y, 'click', 1)
    await waitForMaximized(maximized)
  }
  assert.equal(await session.execute(WELCOME_SHOWN), true)
  await session.execute('[...document.querySelectorAll(".welcome-dialog .el-dialog__headerbtn")].find((el) => el.getBoundingClientRect().width > 0).click()')
  await waitFor(() => session.execute('return ![...document.querySelectorAll(".el-overlay")].some((el) => getComputedStyle(el).display !== "none")'),
    { what: 'the welcome dialog to close' })
})

// The driver's own click waits for the page to draw again, which a minimised page never does,
// so the last two buttons are pressed from inside the page.
const press = (selector) => session.execute('document.querySelector(arguments[0]).click()', [selector])

test('the minimise button minimises the window', async () => {
  await press('.custom-titlebar .minimize-button')
  await waitFor(async () => (await hostSays('plugin:window|is_minimized')) === true, { what: 'a minimised window' })
})

test('the close button ends the program with status 0', async () => {
  // the program may end before the driver answers; its exit status tells
  await press('.custom-titlebar .close-button').catch(() => {})
  assert.equal(await app.exitStatus(), 0)
})
