import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import progress from '../../../src/components/library/basic/progress/config.js'
import input from '../../../src/components/library/basic/input/config.js'

const suite = browserSuite({ editor: distDir })

const nodeStyle = (page, id) =>
  page.evaluate((i) => ({ ...window.store().findComponentById(window.store().canvasComponents, i).style }), id)

test('the button tile dragged onto the window becomes a selected node whose width the panel edits', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.locator('.palette-item[data-component-name="button"]').dragTo(page.locator('.canvas-content'), {
    targetPosition: { x: 122, y: 61 }
  })
  await page.waitForFunction(() => window.store().canvasComponents.length === 1)
  const node = await page.evaluate(() => {
    const s = window.store()
    const [n] = s.canvasComponents
    return { id: n.id, type: n.type, selected: s.selectedComponentId === n.id, text: n.props.datas.text, dragging: s.isDraggingComponent }
  })
  assert.equal(node.type, 'ov-button')
  assert.equal(node.selected, true)
  assert.equal(node.text, '按钮')
  assert.equal(node.dragging, false)
  const dropped = await nodeStyle(page, node.id)
  for (const [value, target] of [[dropped.left, 122], [dropped.top, 61]]) {
    const n = parseInt(value, 10)
    assert.ok(n % 5 === 0 && Math.abs(n - target) <= 5, `${value} is on the grid near ${target}`)
  }

  await page.waitForSelector('.right-panel .buttonstyle')
  assert.equal(await page.locator('.right-panel .name-field input').inputValue(), '按钮')
  const width = page.locator('.right-panel .field-w input')
  await width.fill('')
  await width.pressSequentially('180')
  assert.equal((await nodeStyle(page, node.id)).width, '180px')
  const box = await page.locator(`[data-component-id="${node.id}"]`).boundingBox()
  assert.equal(Math.round(box.width), 180)
  await page.close()
})

test('an undone edit draws the node as it was before', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  const id = 'ov-button-00000001'
  await page.evaluate((i) => {
    const s = window.store()
    s.addComponent({ id: i, type: 'ov-button', name: '按钮', props: { datas: { buttonText: '保存' } }, style: { left: '20px', top: '20px' } })
    s.selectComponent(i)
  }, id)
  const caption = `[data-component-id="${id}"] .button-text`
  await page.waitForSelector(caption)
  await page.waitForSelector('.right-panel .buttonstyle')
  // as the editor does: in place, one recorded step; a round button without an icon shows no caption
  await page.evaluate((i) => { window.store().findComponentById(window.store().canvasComponents, i).props.datas.circle = true }, id)
  await page.waitForSelector(caption, { state: 'detached' })

  const canvas = await page.locator('.canvas-content').boundingBox()
  await page.mouse.move(canvas.x + canvas.width - 20, canvas.y + canvas.height - 20)
  await page.keyboard.press('Control+z')
  await page.waitForFunction((i) => window.store().findComponentById(window.store().canvasComponents, i).props.datas.circle !== true, id)
  await page.waitForSelector(caption, { timeout: 2000 })
  assert.equal(await page.locator(caption).textContent(), '保存')
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})

test('deleting a container from the layer tree takes its subtree, and one Ctrl+Z brings all of it back', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => {
    const s = window.store()
    s.addComponent({ id: 'box-00000001', type: 'div', name: '容器', props: {}, children: [], style: { left: '20px', top: '20px', width: '300px', height: '200px' } })
    s.addComponent({ id: 'inner-00000002', type: 'el-input', name: '输入', props: {}, style: { left: '10px', top: '10px' } }, 'box-00000001')
    s.addComponent({ id: 'other-00000003', type: 'el-button', name: '别的', props: {}, style: { left: '400px', top: '20px' } })
    s.selectComponent('box-00000001')
  })
  await page.locator('.right-panel .el-tabs__item', { hasText: '布局' }).click()
  const row = page.locator('.layout-tree .tree-row[data-row-id="box-00000001"]')
  await row.hover()
  await row.locator('.row-delete').click()
  const afterDelete = await page.evaluate(() => ({ count: window.store().canvasComponents.length, selected: window.store().selectedComponentId }))
  assert.deepEqual(afterDelete, { count: 1, selected: null })
  assert.deepEqual(await page.locator('.layout-tree .tree-row').evaluateAll((rows) => rows.map((r) => r.dataset.rowId)), ['canvas', 'other-00000003'])

  const canvas = await page.locator('.canvas-content').boundingBox()
  await page.mouse.move(canvas.x + canvas.width - 20, canvas.y + canvas.height - 20)
  await page.keyboard.press('Control+z')
  const restored = await page.evaluate(() => {
    const box = window.store().findComponentById(window.store().canvasComponents, 'box-00000001')
    return { children: box?.children.map((c) => c.id), count: window.store().canvasComponents.length }
  })
  assert.deepEqual(restored, { children: ['inner-00000002'], count: 2 })
  assert.equal(await page.locator('[data-component-id="box-00000001"]').count(), 1)
  await page.close()
})

test('a palette drop with its automatic name is one step: one Ctrl+Z removes the node', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.locator('.palette-item[data-component-name="button"]').dragTo(page.locator('.canvas-content'), { targetPosition: { x: 122, y: 61 } })
  await page.waitForFunction(() => window.store().canvasComponents[0]?.name === '按钮')
  const canvas = await page.locator('.canvas-content').boundingBox()
  await page.mouse.move(canvas.x + canvas.width - 20, canvas.y + canvas.height - 20)
  await page.keyboard.press('Control+z')
  assert.equal(await page.evaluate(() => window.store().canvasComponents.length), 0)
  await page.close()
})

test('typing in one property field is one step until another field is edited or the field lets go', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => {
    const s = window.store()
    s.addComponent({ id: 'n', type: 'div', name: '盒子', props: {}, style: { left: '20px', top: '20px', width: '100px', height: '40px' } })
    s.selectComponent('n')
  })
  const field = (key) => page.locator(`.right-panel .field-${key} input`)
  await field('w').fill('')
  await field('w').pressSequentially('140')
  await field('h').fill('')
  await field('h').pressSequentially('60')
  await page.keyboard.press('Tab')
  assert.deepEqual(await nodeStyle(page, 'n').then((s) => [s.width, s.height]), ['140px', '60px'])
  const canvas = await page.locator('.canvas-content').boundingBox()
  await page.mouse.move(canvas.x + canvas.width - 20, canvas.y + canvas.height - 20)
  // The fields follow each undo once the canvas has painted it.
  const fieldsShow = (w, h) => page.waitForFunction(
    ([w, h]) => ['w', 'h'].map((key) => document.querySelector(`.right-panel .field-${key} input`).value).join() === [w, h].join(),
    [w, h]
  )
  await page.keyboard.press('Control+z')
  assert.deepEqual(await nodeStyle(page, 'n').then((s) => [s.width, s.height]), ['140px', '40px'])
  await fieldsShow('140', '40')
  await page.keyboard.press('Control+z')
  assert.deepEqual(await nodeStyle(page, 'n').then((s) => [s.width, s.height]), ['100px', '40px'])
  await fieldsShow('100', '40')
  await page.close()
})

test('the guide switch and snap distance stay as set across the other tabs and an emptied window', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  const addBox = () => page.evaluate(() => {
    window.store().addComponent({ id: 'box-00000001', type: 'div', name: '盒子', props: {}, style: { left: '20px', top: '20px', width: '100px', height: '40px' } })
    window.store().selectComponent('canvas')
  })
  await addBox()
  const threshold = page.locator('.right-panel [data-field="threshold"] input')
  await threshold.fill('9')
  // Enter in the settings' lone number field keeps the page and its design
  await threshold.press('Enter')
  await page.locator('.right-panel [data-field="guides"]').click()
  await page.locator('.right-panel [data-field="guides"]').click()
  assert.equal(await page.evaluate(() => window.store().canvasComponents.length), 1)
  for (const tab of ['服务', '布局']) {
    await page.locator('.right-panel .el-tabs__item', { hasText: tab }).click()
    await page.locator('.right-panel .el-tabs__item', { hasText: '属性' }).click()
    await page.evaluate(() => window.store().selectComponent('canvas'))
    assert.equal(await threshold.inputValue(), '9', `after the ${tab} tab`)
  }

  await page.locator('.right-panel [data-field="guides"]').click()
  await page.waitForSelector('.right-panel [data-field="threshold"]', { state: 'detached' })
  await page.evaluate(() => {
    window.store().selectComponent('box-00000001')
    window.store().deleteComponent('box-00000001')
  })
  await page.waitForSelector('.right-panel .panel-empty')
  await addBox()
  await page.waitForSelector('.right-panel [data-field="guides"]')
  assert.equal(await page.locator('.right-panel [data-field="guides"]').evaluate((el) => el.classList.contains('is-checked')), false)
  await page.locator('.right-panel [data-field="guides"]').click()
  assert.equal(await threshold.inputValue(), '9')
  await page.close()
})

test('the fields of a node clicked on the canvas belong to no form, so dropping its panel lets them go', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => {
    window.store().addComponent({ id: 'ov-input-00000001', type: 'ov-input', name: '输入框', props: { datas: {} }, style: { left: '20px', top: '20px', width: '160px', height: '32px' } })
  })
  await page.locator('[data-component-id="ov-input-00000001"]').click({ position: { x: 5, y: 5 } })
  await page.waitForSelector('.right-panel .inputstyle')
  const panel = await page.locator('.right-panel').evaluate((el) => ({
    forms: el.querySelectorAll('form').length,
    laidOut: el.querySelectorAll('.el-form').length,
    fields: el.querySelectorAll('input').length,
    owned: [...el.querySelectorAll('input')].filter((input) => input.form).length
  }))
  assert.equal(panel.forms, 0)
  assert.equal(panel.owned, 0)
  assert.ok(panel.laidOut >= 3 && panel.fields >= 10, JSON.stringify(panel))
  assert.equal(await page.locator('.right-panel .node-basic .el-form-item__label').first().textContent(), 'ID')
  await page.close()
})

// Runs in the page: the texts under `selector` that the browser lays out over
// more than one line.
function brokenTexts(selector) {
  const lines = (el) => {
    const tops = new Set()
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT)
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.data.trim()) continue
      const range = document.createRange()
      range.selectNodeContents(node)
      for (const rect of range.getClientRects()) tops.add(Math.round(rect.top))
    }
    return tops.size
  }
  return [...document.querySelectorAll(selector)].filter((el) => el.offsetParent && lines(el) > 1).map((el) => el.textContent.trim())
}

test('at the default window size no label of a library editor breaks in two, and the snap distance keeps its unit beside it', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  const fs = await import('node:fs')
  const root = new URL('../../../src/components/library/basic/', import.meta.url)
  const broken = {}
  for (const folder of fs.readdirSync(root).sort()) {
    if (!fs.existsSync(new URL(`${folder}/config.js`, root))) continue
    const { default: config } = await import(new URL(`${folder}/config.js`, root))
    await page.evaluate(([name, datas]) => {
      window.store().addComponent({ id: `n-${name}`, type: `ov-${name}`, name, props: { datas }, style: { left: '10px', top: '10px', width: '100px', height: '60px' } })
      window.store().selectComponent(`n-${name}`)
    }, [folder, structuredClone(config.setStyle ?? {})])
    await page.waitForSelector(`.right-panel .library-editor > *`)
    const texts = await page.evaluate(brokenTexts, '.right-panel .library-editor .el-form-item__label')
    if (texts.length) broken[folder] = texts
    await page.evaluate((name) => window.store().deleteComponent(`n-${name}`), folder)
    await page.waitForSelector(`.right-panel .library-editor`, { state: 'detached' })
  }
  assert.deepEqual(broken, {})

  await page.evaluate(() => {
    window.store().addComponent({ id: 'box-00000001', type: 'div', name: '盒子', props: {}, style: { left: '20px', top: '20px', width: '100px', height: '40px' } })
    window.store().selectComponent('canvas')
  })
  await page.waitForSelector('.right-panel [data-field="guides"]')
  if (!(await page.locator('.right-panel [data-field="threshold"]').count())) await page.locator('.right-panel [data-field="guides"]').click()
  const row = await page.locator('.right-panel [data-field="threshold"]').evaluate((field) => {
    const unit = field.parentElement.querySelector('.unit').getBoundingClientRect()
    const box = field.getBoundingClientRect()
    return { sameLine: unit.top < box.bottom && unit.bottom > box.top, inPanel: unit.right <= document.querySelector('.right-panel').getBoundingClientRect().right }
  })
  assert.deepEqual(row, { sameLine: true, inPanel: true })
  await page.close()
})

// A table node "t1" holding the library's defaults.
async function addTable(page) {
  const { default: config } = await import(new URL('../../../src/components/library/basic/table/config.js', import.meta.url))
  await page.evaluate((datas) => {
    window.store().addComponent({ id: 't1', type: 'ov-table', name: 't1', props: { datas }, style: { left: '10px', top: '10px', width: '300px', height: '150px' } })
  }, structuredClone(config.setStyle))
}

test('the column dialog of the table shows each empty choice in full', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  await addTable(page)
  await page.evaluate(() => window.store().selectComponent('t1'))
  await page.locator('.right-panel button', { hasText: '管理表格列' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '编辑表格列配置' })
  await dialog.waitFor()
  await page.waitForFunction(() => document.querySelectorAll('.el-dialog .el-select__placeholder').length > 0)
  const cut = await dialog.evaluate((root) => [...root.querySelectorAll('.el-select__placeholder')]
    .filter((el) => el.offsetParent && el.scrollWidth > el.clientWidth).map((el) => el.textContent.trim()))
  assert.deepEqual(cut, [])
  await page.close()
})

test('a node of another kind selected while the table editor has a dialog or a question open closes both, and the table is left as it was', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  await addTable(page)
  await page.evaluate(() => {
    window.store().addComponent({ id: 'i1', type: 'ov-input', name: 'i1', props: { datas: {} }, style: { left: '10px', top: '200px', width: '160px', height: '32px' } })
  })
  // selected as the layer tree, undo or a shortcut would, past the dialog's mask
  const select = (id, editor) => page.evaluate((i) => window.store().selectComponent(i), id).then(() => page.locator(`.right-panel ${editor}`).waitFor())
  const tableRows = () => page.evaluate(() => JSON.stringify(window.store().findComponentById(window.store().canvasComponents, 't1').props.datas.data))

  await select('t1', '.tablestyle')
  await page.locator('.right-panel button', { hasText: '管理表格列' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '编辑表格列配置' })
  await dialog.waitFor({ state: 'visible' })
  await select('i1', '.inputstyle')
  await dialog.waitFor({ state: 'hidden' })
  await select('t1', '.tablestyle')
  assert.equal(await dialog.isVisible(), false)

  const rows = await tableRows()
  await page.locator('.right-panel button', { hasText: '生成示例数据' }).click()
  const box = page.locator('.el-message-box')
  await box.waitFor({ state: 'visible' })
  await select('i1', '.inputstyle')
  await box.waitFor({ state: 'hidden' })
  assert.equal(await tableRows(), rows)
  await page.close()
})

// The mark the title of a saved project would lose, as the page hears it.
const markNow = (page) => page.evaluate(() => window.unsavedMark)

test('labels saved in the line chart\'s dialog leave the project unsaved and are one Ctrl+Z, also edited again after that undo', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  const id = 'ov-linechart-00000001'
  await page.evaluate((i) => {
    const s = window.store()
    s.addComponent({ id: i, type: 'ov-linechart', name: '折线图', props: { datas: { labels: ['一月'] } }, style: { left: '20px', top: '20px' } })
    s.selectComponent(i)
    window.unsavedMark = null
    document.addEventListener('project-status-changed', (e) => { window.unsavedMark = e.detail.hasUnsavedChanges })
  }, id)
  await page.waitForSelector('.right-panel .linechartstyle')
  // saved: in a plain browser the save is a download
  await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+s')])
  assert.equal(await markNow(page), false)
  const labels = () => page.evaluate((i) => window.store().findComponentById(window.store().canvasComponents, i).props.datas.labels.length, id)
  const dialog = page.locator('.el-dialog', { hasText: '编辑标签' })
  for (const round of ['first', 'after the undo']) {
    await page.locator('.right-panel .linechartstyle button', { hasText: '编辑标签' }).click()
    await dialog.waitFor({ state: 'visible' })
    await dialog.locator('button', { hasText: '添加标签' }).click()
    await dialog.locator('button', { hasText: '保存' }).click()
    await dialog.waitFor({ state: 'hidden' })
    assert.equal(await labels(), 2, round)
    await page.waitForFunction(() => window.unsavedMark === true)
    const canvas = await page.locator('.canvas-content').boundingBox()
    await page.mouse.move(canvas.x + canvas.width - 20, canvas.y + canvas.height - 20)
    await page.keyboard.press('Control+z')
    assert.equal(await labels(), 1, round)
    // back at the state saved
    await page.waitForFunction(() => window.unsavedMark === false)
  }
  await page.close()
})

test('selecting two nodes of one kind in turn shows each in the same editor, and an edit reaches the node shown', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  const label = (id, top, datas) => ({ id, type: 'ov-label', name: datas.text, props: { datas }, style: { left: '20px', top, width: '120px', height: '40px' } })
  await page.evaluate((nodes) => nodes.forEach((node) => window.store().addComponent(node)), [
    label('ov-label-0000000a', '20px', { text: '甲', componentName: '甲', customColor: '#ff0000' }),
    label('ov-label-0000000b', '120px', { text: '乙', componentName: '乙' })
  ])
  const editor = page.locator('.right-panel .labelstyle')
  const field = (name) => editor.locator('.el-form-item', { has: page.locator('.el-form-item__label', { hasText: new RegExp(`^${name}$`) }) })
  const datasOf = (id) => page.evaluate((i) => ({ ...window.store().findComponentById(window.store().canvasComponents, i).props.datas }), id)

  await page.locator('[data-component-id="ov-label-0000000a"]').click()
  await page.waitForFunction(() => document.querySelector('.right-panel .labelstyle input')?.value === '甲')
  assert.equal(await field('背景颜色').count(), 1)
  await editor.evaluate((element) => { element.dataset.shownFirst = 'yes' })

  await page.locator('[data-component-id="ov-label-0000000b"]').click()
  await page.waitForFunction(() => document.querySelector('.right-panel .labelstyle input')?.value === '乙')
  // the editor set up for the first node, handed the second node's datas
  assert.equal(await editor.getAttribute('data-shown-first'), 'yes')
  assert.equal(await field('自定义颜色').locator('.el-switch').getAttribute('class').then((c) => c.includes('is-checked')), false)
  assert.equal(await field('背景颜色').count(), 0)

  const name = field('组件名称').locator('input')
  await name.fill('丙')
  await page.waitForFunction(() => window.store().findComponentById(window.store().canvasComponents, 'ov-label-0000000b').props.datas.componentName === '丙')
  assert.equal((await datasOf('ov-label-0000000a')).componentName, '甲')
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})

test('a node changed from outside while its editor is put away for another kind keeps the change alone, and its editor shown again draws it', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  const at = (id, type, top, datas) => ({ id, type, name: datas.componentName, props: { datas }, style: { left: '20px', top, width: '160px', height: '40px' } })
  await page.evaluate((nodes) => nodes.forEach((node) => window.store().addComponent(node)), [
    at('ov-progress-0000000a', 'ov-progress', '20px', { ...structuredClone(progress.setStyle), componentName: '甲', useCustomColor: true, colorType: 'gradient' }),
    at('ov-input-0000000b', 'ov-input', '120px', { ...structuredClone(input.setStyle), componentName: '乙' })
  ])
  const datasOf = (id) => page.evaluate((i) => ({ ...window.store().findComponentById(window.store().canvasComponents, i).props.datas }), id)
  const shownName = (name) => page.waitForFunction((n) => document.querySelector('.right-panel .library-editor input')?.value === n, name)

  await page.locator('[data-component-id="ov-progress-0000000a"]').click()
  await shownName('甲')
  await page.locator('[data-component-id="ov-input-0000000b"]').click()
  await shownName('乙')
  // As a host's call on the progress bar does: its datas written in place.
  await page.evaluate(() => {
    window.store().findComponentById(window.store().canvasComponents, 'ov-progress-0000000a').props.datas.useCustomColor = false
  })
  // Two frames drawn after the change: what the hidden editor would write has been written.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))
  const changed = await datasOf('ov-progress-0000000a')
  assert.equal(changed.useCustomColor, false)
  assert.equal(changed.colorType, 'gradient')

  await page.locator('[data-component-id="ov-progress-0000000a"]').click()
  await shownName('甲')
  const colourType = page.locator('.right-panel .progressstyle .el-form-item__label', { hasText: /^颜色类型$/ })
  assert.equal(await colourType.count(), 0)
  assert.deepEqual(await datasOf('ov-progress-0000000a'), changed)
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})
