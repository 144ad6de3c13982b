// A list or picker open in a library editor when a selection no click made
// (a host's) puts the editor away for another kind's: in the program's web
// view, shown again, the first click on it opens it.
import { test, before, after } from 'node:test'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

let app
const DESIGN = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"
const inPage = (script, args = []) => app.session.execute(script, args)
const shown = (selector) => inPage('return [...document.querySelectorAll(arguments[0])].some((found) => found.checkVisibility())', [selector])

// Marks the element the script finds and clicks it as the user would.
async function clickFound(findScript, args = []) {
  await inPage(`document.querySelector('[data-e2e-target]')?.removeAttribute('data-e2e-target');
    (${findScript}).setAttribute('data-e2e-target', ''); return true`, args)
  await app.session.click(await app.session.find('[data-e2e-target]'))
}

before(async () => {
  app = await launchApp()
  await waitFor(() => inPage(`return Boolean(document.querySelector('.app-container')) && ${DESIGN}.canvasList.length === 1`), { what: 'the editor' })
  // a first start greets the user; the greeting is closed as a user closes it
  await waitFor(() => shown('.welcome-dialog'), { what: 'the welcome dialog' })
  await clickFound("[...document.querySelectorAll('.welcome-dialog button')].find((b) => b.textContent.trim() === '关闭')")
  await waitFor(async () => !(await shown('.welcome-dialog')), { what: 'the welcome dialog to close' })
  await inPage(`${DESIGN}.addComponent({ id: 'ov-input-0000000b', type: 'ov-input', props: { datas: { componentName: '乙' } },
    style: { left: '20px', top: '120px', width: '200px', height: '40px' } }); return true`)
})
after(async () => {
  await app?.quit()
})

const selectByHost = async (id, name) => {
  await inPage(`${DESIGN}.selectComponent(arguments[0]); return true`, [id])
  await waitFor(() => inPage("return document.querySelector('.right-panel .library-editor input')?.value === arguments[0]", [name]), { what: `the editor of ${name}` })
}
const inField = (label, part) =>
  `[...document.querySelectorAll('.right-panel .library-editor .el-form-item')].find((item) => item.querySelector('.el-form-item__label')?.textContent.trim() === ${JSON.stringify(label)}).querySelector(${JSON.stringify(part)})`

// Each: the node, what it needs for the field to show, the field, what in it opens the panel, and the panel.
const OPENERS = [
  ['the format list of the time picker', 'ov-timepicker', {}, '显示格式', '.el-select__wrapper', '.el-select-dropdown'],
  ['the type list of the date picker', 'ov-datetime', {}, '选择器类型', '.el-select__wrapper', '.el-select-dropdown'],
  ['the time picker of the time picker', 'ov-timepicker', {}, '默认值', 'input', '.el-time-panel'],
  ['the colour picker of the progress bar', 'ov-progress', { useCustomColor: true, colorType: 'single' }, '进度条颜色', '.el-color-picker__trigger', '.el-color-picker__panel']
]

OPENERS.forEach(([what, type, needs, label, part, panel], at) => {
  test(`${what}, open when a host selects a node of another kind, opens at the first click once its editor is shown again`, async () => {
    const id = `${type}-0000000${at}`
    const name = `甲${at}`
    await inPage(`${DESIGN}.addComponent({ id: arguments[0], type: arguments[1], props: { datas: { ...arguments[2], componentName: arguments[3] } },
      style: { left: '260px', top: '20px', width: '200px', height: '40px' } }); return true`, [id, type, needs, name])
    await selectByHost(id, name)
    await clickFound(inField(label, part))
    await waitFor(() => shown(panel), { what: 'the panel open' })
    await selectByHost('ov-input-0000000b', '乙')
    await waitFor(async () => !(await shown(panel)), { what: 'the panel closed with its editor' })

    await selectByHost(id, name)
    await clickFound(inField(label, part))
    await waitFor(() => shown(panel), { what: 'the panel open at the first click' })
  })
})
