// The real program's window with the editor shown: its first window open and the greeting of a
// first start closed as a user closes it.
import { launchApp } from './webdriver.js'
import { waitFor } from './ports.js'

export const DESIGN = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"

export const shownDialog = (app, selector) =>
  app.session.execute('return [...document.querySelectorAll(arguments[0])].some((d) => d.offsetParent !== null)', [selector])

// Marks the element the script finds and clicks it as the user would.
export async function clickFound(app, findScript, args = []) {
  await app.session.execute(`document.querySelector('[data-e2e-target]')?.removeAttribute('data-e2e-target');
    (${findScript}).setAttribute('data-e2e-target', ''); return true`, args)
  await app.session.click(await app.session.find('[data-e2e-target]'))
}

export async function launchEditor(options) {
  const app = await launchApp(options)
  await waitFor(() => app.session.execute(`return Boolean(document.querySelector('.app-container')) && ${DESIGN}.canvasList.length === 1`), { what: 'the editor' })
  await waitFor(() => shownDialog(app, '.welcome-dialog'), { what: 'the welcome dialog' })
  await clickFound(app, "[...document.querySelectorAll('.welcome-dialog button')].find((b) => b.textContent.trim() === '关闭')")
  await waitFor(async () => !(await shownDialog(app, '.welcome-dialog')), { what: 'the welcome dialog to close' })
  return app
}
