// The properties panel keeps a library editor for its kind while a node of
// another kind is shown: shown again, it must neither change its node by
// itself nor hold on to a list or picker it had open when it was put away.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import checkbox from '../../../src/components/library/basic/checkbox/config.js'
import timepicker from '../../../src/components/library/basic/timepicker/config.js'
import datetime from '../../../src/components/library/basic/datetime/config.js'
import input from '../../../src/components/library/basic/input/config.js'
import progress from '../../../src/components/library/basic/progress/config.js'

const suite = browserSuite({ editor: distDir })

const at = (id, type, top, config, datas) =>
  ({ id, type, name: datas.componentName, props: { datas: { ...structuredClone(config.setStyle), ...datas } }, style: { left: '20px', top, width: '200px', height: '40px' } })
const OTHER = 'ov-input-0000000b'

async function editorWith(node) {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate((nodes) => nodes.forEach((one) => window.store().addComponent(one)), [
    node,
    at(OTHER, 'ov-input', '120px', input, { componentName: '乙' })
  ])
  return page
}
const datasOf = (page, id) => page.evaluate((i) => JSON.parse(JSON.stringify(window.store().findComponentById(window.store().canvasComponents, i).props.datas)), id)
const shownName = (page, name) => page.waitForFunction((n) => document.querySelector('.right-panel .library-editor input')?.value === n, name)
const select = async (page, id, name) => {
  await page.locator(`[data-component-id="${id}"]`).click()
  await shownName(page, name)
}
const framesDrawn = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
const field = (page, label) =>
  page.locator('.right-panel .library-editor .el-form-item', { has: page.locator('.el-form-item__label', { hasText: new RegExp(`^${label}$`) }) })

// What reaches the design from the panel from now on: each store edit and
// history step, and the unsaved mark.
async function watchEdits(page) {
  await page.evaluate(() => {
    const store = window.store()
    window.edits = []
    for (const name of ['updateComponentProps', 'recordHistory']) {
      const action = store[name]
      store[name] = (...args) => { window.edits.push(name); return action(...args) }
    }
    window.unsavedMark = false
    document.addEventListener('project-status-changed', (event) => { window.unsavedMark = event.detail.hasUnsavedChanges })
  })
  return () => page.evaluate(() => ({ edits: window.edits, unsaved: window.unsavedMark }))
}

test('a checkbox whose limit a host sets to 0 while its editor is put away keeps no limit when the editor is shown again, with no edit made', async () => {
  const id = 'ov-checkbox-0000000a'
  const page = await editorWith(at(id, 'ov-checkbox', '20px', checkbox, { componentName: '甲', max: 3 }))
  await select(page, id, '甲')
  await select(page, OTHER, '乙')
  const edits = await watchEdits(page)
  // As a host's call on the check boxes does: the limit written in place.
  await page.evaluate((i) => { window.store().findComponentById(window.store().canvasComponents, i).props.datas.max = 0 }, id)
  await framesDrawn(page)
  const changed = await datasOf(page, id)
  assert.equal(changed.max, 0)

  await select(page, id, '甲')
  await framesDrawn(page)
  assert.deepEqual(await datasOf(page, id), changed)
  assert.deepEqual(await edits(), { edits: [], unsaved: false })
  // No limit is shown as the empty field with its hint; a limit the user types is written.
  const limit = field(page, '最多选择').locator('input')
  assert.equal(await limit.inputValue(), '')
  assert.equal(await limit.getAttribute('placeholder'), '最多选择数量（0为不限制）')
  await limit.fill('2')
  await limit.blur()
  await page.waitForFunction((i) => window.store().findComponentById(window.store().canvasComponents, i).props.datas.max === 2, id)
  assert.equal((await edits()).edits.includes('updateComponentProps'), true)
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})

// Each picker or list an editor holds: the node, what the node needs for the
// field to show, the field, what in it opens the picker and the panel it opens.
const PICKERS = [
  ['the time picker of the time picker', 'ov-timepicker', timepicker, {}, '默认值', 'input', '.el-time-panel'],
  ['the format list of the time picker', 'ov-timepicker', timepicker, {}, '显示格式', '.el-select__wrapper', '.el-select-dropdown'],
  ['the type list of the date picker', 'ov-datetime', datetime, {}, '选择器类型', '.el-select__wrapper', '.el-select-dropdown'],
  ['the colour picker of the progress bar', 'ov-progress', progress, { useCustomColor: true, colorType: 'single' }, '进度条颜色', '.el-color-picker__trigger', '.el-color-picker__panel']
]
const selectByHost = async (page, id, name) => {
  await page.evaluate((i) => window.store().selectComponent(i), id)
  await shownName(page, name)
}
// Another kind's node selected with the panel open: clicked on the canvas, or
// selected by a host. The picker's own node is selected by a host: a click on
// the canvas would open the picker of the node's part there.
const LEAVES = [
  ['clicked on the canvas', (page) => select(page, OTHER, '乙')],
  ['selected by a host', (page) => selectByHost(page, OTHER, '乙')]
]
const panelOpen = (page, panel) => page.evaluate((p) => [...document.querySelectorAll(p)].some((shown) => shown.checkVisibility()), panel)
const panelIs = (page, panel, open) =>
  page.waitForFunction(([p, o]) => [...document.querySelectorAll(p)].some((shown) => shown.checkVisibility()) === o, [panel, open])

for (const [what, type, config, needs, label, trigger, panel] of PICKERS) {
  for (const [how, leave] of LEAVES) {
    test(`${what}, open when a node of another kind is ${how}, opens with one click once its editor is shown again`, async () => {
      const id = `${type}-0000000a`
      const page = await editorWith(at(id, type, '20px', config, { ...needs, componentName: '甲' }))
      await selectByHost(page, id, '甲')
      const opener = field(page, label).locator(trigger).first()
      await opener.click()
      await panelIs(page, panel, true)
      await leave(page)
      await panelIs(page, panel, false)

      await selectByHost(page, id, '甲')
      await framesDrawn(page)
      assert.equal(await panelOpen(page, panel), false)
      await opener.click()
      await panelIs(page, panel, true)
      assert.deepEqual(page.consoleErrors, [])
      await page.close()
    })
  }
}
