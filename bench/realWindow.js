// The real program's window for the benchmarks: a fresh program under the
// test display server with the editor up and its welcome dialog gone, and a
// driver that runs functions in the page (the design store at hand as
// `window.store()`) and gives pointer input through the automation driver.
import { launchApp } from '../ui/tests/e2e/support/webdriver.js'
import { waitFor } from '../ui/tests/e2e/support/ports.js'

const DESIGN_STORE = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"

const pointer = (session, actions) => session.actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }])
const to = (x, y) => ({ type: 'pointerMove', x, y, duration: 0 })

export function windowDriver(session) {
  return {
    async run(fn, arg) {
      const result = await session.executeAsync(
        `const done = arguments[arguments.length - 1]
         window.store = () => ${DESIGN_STORE}
         Promise.resolve((${fn})(arguments[0])).then(done, (error) => done({ benchError: String(error) + ' ' + (error?.stack ?? '') }))`,
        [arg ?? null]
      )
      if (result?.benchError) throw new Error(result.benchError)
      return result
    },
    click: (x, y) => pointer(session, [to(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    press: (x, y) => pointer(session, [to(x, y), { type: 'pointerDown', button: 0 }]),
    moveTo: (x, y) => pointer(session, [to(x, y)]),
    release: () => pointer(session, [{ type: 'pointerUp', button: 0 }]),
    settle: () => new Promise((resolve) => setTimeout(resolve, 1500))
  }
}

// Closes the welcome through its own button once it shows, so that it is not shown again.
export const CLOSE_WELCOME = `const button = [...document.querySelectorAll('.welcome-dialog button')].find((b) => b.offsetParent && b.textContent.trim() === '关闭')
if (!button) return false
localStorage.setItem('orvane_dontShowWelcome', 'true')
button.click()
return true`

export async function launchEditor(options = {}) {
  const app = await launchApp(options)
  try {
    const { session } = app
    await session.setWindowRect({ width: 1280, height: 800 })
    // a measured step may run for minutes on a large project or a long session
    await session.cmd('POST', '/timeouts', { script: 900000 })
    const editorReady = () => session.execute("return Boolean(document.querySelector('.palette-item') && document.querySelector('.canvas-content'))").catch(() => false)
    await waitFor(editorReady, { timeout: 60000, what: 'the editor' })
    // the program lets no script reload its editor, so the welcome is closed as a user closes it
    const closeWelcome = () => session.execute(CLOSE_WELCOME).catch(() => false)
    await waitFor(closeWelcome, { timeout: 60000, what: 'the welcome to close' })
    const welcomeGone = () => session.execute("return !document.querySelector('.welcome-dialog')?.offsetParent").catch(() => false)
    await waitFor(welcomeGone, { timeout: 60000, what: 'the editor without its welcome' })
    return { app, driver: windowDriver(session) }
  } catch (error) {
    await app.quit()
    throw error
  }
}
