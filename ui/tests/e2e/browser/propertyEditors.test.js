// Every library kind as a user makes it: dropped from the palette (a service
// added from its dialog) while the panel shows another tab, then shown in
// the properties tab. Showing it must leave the design as it was, and its
// editor must fit the panel of the window at its default size.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { browserSuite } from '../support/browserSuite.js'
import { distDir, uiRoot } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { nextFrames } from '../support/canvasPage.js'

const suite = browserSuite({ editor: distDir })

const kindsOf = (category) => fs.readdirSync(path.join(uiRoot, 'src/components/library', category)).sort()
const BASIC = kindsOf('basic')
const SERVICES = kindsOf('service')

// The buttons of an editor that add an entry to a list it shows inline.
const ADD_BUTTONS = ['添加选项', '添加标签', '添加标签页', '添加组件', '添加颜色点', '添加标记']

const tab = (page, label) => page.locator('.right-panel .el-tabs__item', { hasText: label }).click()
const design = (page) => page.evaluate(() => JSON.stringify(window.store().canvasList))
const onlyNode = (page) => page.evaluate(() => {
  const [node] = window.store().canvasComponents
  return node && { id: node.id, name: node.name ?? null, text: node.props?.datas?.text ?? null }
})

// Every store edit from now on, and the unsaved mark.
async function watchEdits(page) {
  await page.evaluate(() => {
    const store = window.store()
    window.edits = []
    for (const name of ['updateComponentProps', 'updateComponentStyle', 'updateComponentRootProps', 'recordHistory']) {
      const action = store[name]
      store[name] = (...args) => {
        window.edits.push(name)
        return action(...args)
      }
    }
  })
  return () => page.evaluate(() => window.edits)
}

// The kind made as a user makes it, with the properties tab not shown.
async function make(page, category, kind) {
  // An empty window shows its tabs once the window itself is chosen.
  await page.locator('.canvas-content').click({ position: { x: 300, y: 300 } })
  if (category === 'basic') {
    await tab(page, '布局')
    await page.locator(`.palette-item[data-component-name="${kind}"]`).dragTo(page.locator('.canvas-content'), { targetPosition: { x: 150, y: 100 } })
  } else {
    await tab(page, '服务')
    await page.locator('.right-panel .service-list-header button', { hasText: '添加服务组件' }).click()
    await page.locator(`.service-component-dialog .service-item[data-service="${kind}"] .service-add`).click()
    await page.waitForSelector('.service-component-dialog', { state: 'hidden' })
    await tab(page, '布局')
  }
  await page.waitForFunction(() => window.store().canvasComponents.length === 1 && window.store().selectedComponentId === window.store().canvasComponents[0].id)
  const node = await onlyNode(page)
  // drawn on the canvas, its run-time part set up
  await page.waitForSelector(`[data-component-id="${node.id}"]`, { state: 'attached' })
  await page.waitForFunction((id) => !document.querySelector(`[data-component-id="${id}"] .component-loading`), node.id)
  await nextFrames(page)
  return node
}

// Picked in the layer tree, which brings the properties tab with its editor.
async function show(page, id) {
  const row = page.locator(`.layout-tree .tree-row[data-row-id="${id}"]`)
  await row.hover()
  await row.locator('.row-select').click()
  await page.waitForSelector('.right-panel .library-editor .el-form')
  await page.waitForFunction((nodeId) => document.querySelector('.right-panel .node-basic .id-field textarea')?.value === nodeId, id)
  await nextFrames(page)
  await nextFrames(page)
}

async function remove(page) {
  await page.locator('.right-panel .node-basic .delete-button').click()
  await page.waitForFunction(() => window.store().canvasComponents.length === 0)
}

async function eachKind(page, visit) {
  for (const [category, kinds] of [['basic', BASIC], ['service', SERVICES]]) {
    for (const kind of kinds) {
      await visit(category, kind)
      await remove(page)
    }
  }
}

test('each of the 35 kinds is named after its text when it is made, and showing its editor changes nothing', async () => {
  assert.equal(BASIC.length + SERVICES.length, 35)
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  const faults = []
  await eachKind(page, async (category, kind) => {
    const node = await make(page, category, kind)
    const expectedName = typeof node.text === 'string' && node.text ? node.text : null
    if (node.name !== expectedName) faults.push(`${kind}: named ${node.name}, its text is ${node.text}`)
    const before = await design(page)
    const edits = await watchEdits(page)
    await show(page, node.id)
    if ((await design(page)) !== before) faults.push(`${kind}: showing it changed the design`)
    const made = await edits()
    if (made.length) faults.push(`${kind}: showing it made ${made.join(', ')}`)
  })
  assert.deepEqual(faults, [])
  await page.close()
})
// What of the panel does not fit: a sideways scroll, a field or a button
// whose own text is cut.
const misfits = (page) => page.evaluate(() => {
  const area = document.querySelector('.right-panel .properties-area')
  const found = []
  if (area.scrollWidth > area.clientWidth) found.push(`the panel scrolls sideways (${area.scrollWidth} > ${area.clientWidth})`)
  const shown = (el) => el.getClientRects().length > 0
  for (const input of area.querySelectorAll('input:not([type="checkbox"]):not([type="radio"]), textarea')) {
    if (!shown(input) || !input.value) continue
    if (input.scrollWidth > input.clientWidth) found.push(`field "${input.value}" is cut (${input.clientWidth} px)`)
  }
  for (const label of area.querySelectorAll('.el-button > span')) {
    if (!shown(label)) continue
    if (label.scrollWidth > label.clientWidth) found.push(`button "${label.textContent.trim()}" is cut`)
  }
  const panel = area.getBoundingClientRect()
  for (const el of area.querySelectorAll('.el-button, input, .el-select, .el-input-number, .el-slider, .el-switch')) {
    if (!shown(el)) continue
    const box = el.getBoundingClientRect()
    if (box.right > panel.right + 0.5) found.push(`${el.className.split(' ')[0] || el.tagName} "${(el.textContent || el.value || '').trim()}" reaches past the panel`)
  }
  return found
})

test('at the window\'s default size every editor of the 35 kinds fits the panel, its lists with an entry added', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  const faults = []
  await eachKind(page, async (category, kind) => {
    const node = await make(page, category, kind)
    await show(page, node.id)
    for (const label of ADD_BUTTONS) {
      const button = page.locator('.right-panel .library-editor .el-button:visible', { hasText: new RegExp(`^\\s*${label}\\s*$`) })
      if (await button.count()) {
        await button.first().click()
        await nextFrames(page)
      }
    }
    for (const misfit of await misfits(page)) faults.push(`${kind}: ${misfit}`)
  })
  assert.deepEqual(faults, [])
  await page.close()
})

// Plain element nodes come from project files only, so they are placed
// through the store; their list editors are shown beneath the generic rows.
test('at the window\'s default size the option, select-option and table-column editors fit the panel with an entry added', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  const faults = []
  for (const [type, editor, add] of [
    ['el-radio-group', '.right-panel .options-editor', '添加选项'],
    ['el-select', '.right-panel .select-options-editor', '添加选项'],
    ['el-table', '.right-panel .table-columns-editor', '添加列']
  ]) {
    await page.evaluate((t) => {
      const store = window.store()
      store.selectComponent(store.addComponent({ type: t, name: t, props: {}, style: { left: '10px', top: '10px' } }))
    }, type)
    await page.waitForSelector(editor)
    await page.locator(`${editor} .el-button`, { hasText: new RegExp(`^\\s*${add}\\s*$`) }).click()
    await nextFrames(page)
    for (const misfit of await misfits(page)) faults.push(`${type}: ${misfit}`)
    await remove(page)
  }
  assert.deepEqual(faults, [])
  await page.close()
})
