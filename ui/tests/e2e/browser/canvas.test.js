import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { openEditor as openEditorPage } from '../support/editor.js'
import fs from 'node:fs'
import path from 'node:path'
import { pathToFileURL } from 'node:url'
import { distDir, uiRoot } from '../support/paths.js'
import { contentBox, drag, nextFrames, place, styleOf } from '../support/canvasPage.js'
import { waitFor } from '../support/ports.js'

const suite = browserSuite({ editor: distDir })

const openEditor = () => openEditorPage(suite.browser, suite.urls.editor)

// A palette drag's payload dropped straight onto the canvas content, or onto
// whatever lies under the point.
async function paletteDrop(page, data, x, y, { onTopmost = false } = {}) {
  await page.evaluate(({ payload, x, y, onTopmost }) => {
    const transfer = new DataTransfer()
    transfer.setData('application/json', JSON.stringify(payload))
    window.store().setDraggingState(true)
    const target = onTopmost ? document.elementFromPoint(x, y) : document.querySelector('.canvas-content')
    target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: transfer }))
  }, { payload: data, x, y, onTopmost })
}

// A palette drag resting over a point: answers the marks the page then shows.
async function paletteHover(page, x, y) {
  return page.evaluate(({ x, y }) => {
    window.store().setDraggingState(true)
    document.elementFromPoint(x, y).dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: new DataTransfer() }))
    return document.querySelectorAll('.drag-hover, .drag-over-container').length
  }, { x, y })
}

const paletteData = (name, config) => ({ action: 'add', type: `ov-${name}`, name, label: config.text, defaultProps: { datas: structuredClone(config.setStyle ?? {}) } })

// The palette offers the library's basic and business components.
async function paletteEntries() {
  const entries = []
  for (const category of ['basic', 'business']) {
    const dir = path.join(uiRoot, 'src', 'components', 'library', category)
    if (!fs.existsSync(dir)) continue
    for (const name of fs.readdirSync(dir).sort()) {
      const file = path.join(dir, name, 'config.js')
      if (fs.existsSync(file)) entries.push({ name, config: (await import(pathToFileURL(file))).default })
    }
  }
  return entries
}

const paletteConfigOf = async (name) => (await paletteEntries()).find((e) => e.name === name).config

test('every palette component dropped on the canvas renders without the error box', async () => {
  const entries = await paletteEntries()
  assert.ok(entries.length > 10)
  const page = await openEditor()
  const errors = []
  page.on('pageerror', (error) => errors.push(error.message))
  const box = await contentBox(page)
  for (const [i, { name, config }] of entries.entries()) {
    await paletteDrop(page, paletteData(name, config), box.x + 20 + (i % 4) * 180, box.y + 20 + Math.floor(i / 4) * 110)
  }
  // each library part loads on its first use and draws nothing until its code
  // has arrived; a busy machine takes a while
  await page.waitForFunction((count) => {
    const wrappers = [...document.querySelectorAll('.canvas-content > [data-component-id]')]
    return wrappers.length >= count && wrappers.every((el) => el.firstElementChild) &&
      !document.querySelector('.canvas-content > [data-component-id] > .component-loading')
  }, entries.length)
  const drawn = await page.evaluate(() => window.store().canvasComponents.map((node) => {
    const el = document.querySelector(`.canvas-content > [data-component-id="${node.id}"]`)
    return {
      type: node.type,
      shown: Boolean(el?.firstElementChild),
      error: Boolean(el?.querySelector(':scope > .custom-component-error')),
      loading: Boolean(el?.querySelector(':scope > .component-loading'))
    }
  }))
  assert.deepEqual(drawn.map((d) => d.type), entries.map(({ name }) => `ov-${name}`))
  for (const d of drawn) assert.deepEqual(d, { type: d.type, shown: true, error: false, loading: false }, d.type)
  assert.deepEqual(errors, [])
  await page.close()
})

test('a node dragged into a card section becomes its child there, and dragged out a top-level node again', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await paletteDrop(page, paletteData('card', await paletteConfigOf('card')), box.x + 50, box.y + 50)
  await place(page, [{ id: 'n', type: 'div', props: {}, style: { left: '450px', top: '300px', width: '40px', height: '40px', background: '#f56c6c' } }])
  const cardId = await page.evaluate(() => window.store().canvasComponents.find((node) => node.type === 'ov-card').id)
  const section = await page.locator(`[data-section-id="${cardId}"]`).boundingBox()
  const n = await page.locator('[data-component-id="n"]').boundingBox()
  const grip = { x: n.x + 20, y: n.y + 20 }
  const where = () => page.evaluate(() => {
    const s = window.store()
    const node = s.findComponentById(s.canvasComponents, 'n')
    return { parent: s.findParentComponent(s.canvasComponents, 'n')?.id ?? null, section: node.targetSectionId ?? null, left: node.style.left, top: node.style.top }
  })

  await drag(page, grip, { x: section.x + 102, y: section.y + 62 }, 10)
  assert.deepEqual(await where(), { parent: cardId, section: cardId, left: '80px', top: '40px' })
  assert.equal(await page.locator(`[data-section-id="${cardId}"] [data-component-id="n"]`).count(), 1)
  assert.equal(await page.locator('.drag-hover, .drag-active').count(), 0)

  const inside = await page.locator('[data-component-id="n"]').boundingBox()
  await drag(page, { x: inside.x + 20, y: inside.y + 20 }, { x: box.x + 402, y: box.y + 302 }, 10)
  const out = await where()
  assert.deepEqual([out.parent, out.left, out.top], [null, '380px', '280px'])
  assert.equal(await page.locator('.canvas-content > [data-component-id="n"]').count(), 1)
  await page.close()
})

// The node a drop placed is the selection once it is drawn, as a drop on the canvas makes it.
const selectionBecomes = (page, id) => page.waitForFunction((i) => window.store().selectedComponentId === i, id)

test('a palette item dropped into a card section lands there, is the selection and leaves no drop marks behind', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await paletteDrop(page, paletteData('card', await paletteConfigOf('card')), box.x + 50, box.y + 50)
  const cardId = await page.evaluate(() => window.store().canvasComponents[0].id)
  const section = await page.locator(`[data-section-id="${cardId}"]`).boundingBox()
  const at = { x: section.x + 30, y: section.y + 30 }
  assert.ok(await paletteHover(page, at.x, at.y) > 0, 'the section is marked while the item is over it')
  await paletteDrop(page, paletteData('button', await paletteConfigOf('button')), at.x, at.y, { onTopmost: true })
  await nextFrames(page)
  const child = await page.evaluate(() => window.store().canvasComponents[0].children?.[0] ?? null)
  assert.equal(child?.targetSectionId, cardId)
  await selectionBecomes(page, child.id)
  assert.equal(await page.locator('.drag-hover, .drag-over-container').count(), 0)
  await page.close()
})

// A drop that places nothing says why; the window keeps its nodes as they were.
test('a palette item dragged onto a component that is no container is told so, and places nothing', async () => {
  const page = await openEditor()
  await place(page, [{ id: 'plain', type: 'el-button', props: { textContent: '按钮' }, style: { left: '40px', top: '40px', width: '120px', height: '60px' } }])
  await page.locator('.palette-item[data-component-name="button"]').dragTo(page.locator('[data-component-id="plain"]'))
  await page.locator('.el-message', { hasText: '该组件不是容器，不能放入其他组件' }).waitFor()
  assert.equal(await page.locator('.el-message').count(), 1)
  assert.deepEqual(await page.evaluate(() => window.store().canvasComponents.map((node) => [node.id, node.children?.length ?? 0])), [['plain', 0]])
  assert.equal(await page.evaluate(() => window.store().isDraggingComponent), false)
  await page.close()
})

test('a palette item dropped on the tab strip lands in the active tab, where it is drawn and selected', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await paletteDrop(page, paletteData('tabs', await paletteConfigOf('tabs')), box.x + 50, box.y + 50)
  const tabsId = await page.evaluate(() => window.store().canvasComponents[0].id)
  const strip = await page.locator(`[data-component-id="${tabsId}"] .el-tabs__header`).boundingBox()
  await paletteDrop(page, paletteData('button', await paletteConfigOf('button')), strip.x + strip.width - 10, strip.y + strip.height / 2, { onTopmost: true })
  const child = await page.evaluate(() => window.store().canvasComponents[0].children?.[0] ?? null)
  assert.ok(child, 'the button became a child of the tabs node')
  const shown = await page.locator(`[data-component-id="${tabsId}"] .tab-pane-content:visible`).getAttribute('data-section-id')
  assert.equal(child.targetSectionId, shown)
  assert.ok(await page.locator(`.tab-pane-content:visible [data-component-id="${child.id}"]`).isVisible())
  await selectionBecomes(page, child.id)
  await page.close()
})

test('a palette drop snaps to the grid, takes the fallback size and becomes the selection', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await page.evaluate(({ x, y }) => {
    const data = new DataTransfer()
    data.setData('application/json', JSON.stringify({ action: 'add', type: 'el-button', name: 'no-such-folder', label: 'x', defaultProps: { type: 'primary' } }))
    window.store().setDraggingState(true)
    document.querySelector('.canvas-content').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: data }))
  }, { x: box.x + 12, y: box.y + 13 })
  await nextFrames(page)
  const state = await page.evaluate(() => {
    const s = window.store()
    const [node] = s.canvasComponents
    return { style: node.style, children: node.children, selected: s.selectedComponentId === node.id, dragging: s.isDraggingComponent }
  })
  assert.deepEqual([state.style.left, state.style.top, state.style.width, state.style.height], ['10px', '15px', '300px', '200px'])
  assert.equal(state.children, undefined)
  assert.equal(state.selected, true)
  assert.equal(state.dragging, false)
  assert.equal(await page.locator('.resize-handles-container .resize-handle').count(), 8)
  await page.close()
})

// A drop clears the selection and selects its node again a moment later.
test('a node dragged about keeps its property editor as it was set up, and stays selected', async () => {
  const page = await openEditor()
  await place(page, [{ id: 'kept', type: 'div', props: {}, style: { left: '40px', top: '40px', width: '60px', height: '40px', background: '#409eff' } }])
  await page.evaluate(() => window.store().selectComponent('kept'))
  await page.waitForSelector('.right-panel .node-section')
  await page.evaluate(() => {
    window.editorsTakenDown = 0
    new MutationObserver((records) => {
      for (const record of records) for (const gone of record.removedNodes) if (gone.classList?.contains('node-section')) window.editorsTakenDown += 1
    }).observe(document.querySelector('.right-panel'), { childList: true, subtree: true })
  })
  for (const dx of [60, -40, 30]) {
    const at = await page.locator('[data-component-id="kept"]').boundingBox()
    await drag(page, { x: at.x + 20, y: at.y + 15 }, { x: at.x + 20 + dx, y: at.y + 15 }, 5)
  }
  assert.equal((await styleOf(page, 'kept')).left, '90px')
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'kept')
  assert.equal(await page.evaluate(() => window.editorsTakenDown), 0)
  await page.close()
})

test('a node dragged inside a card section lands where the guide against its neighbour put it', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await paletteDrop(page, paletteData('card', await paletteConfigOf('card')), box.x + 50, box.y + 50)
  const cardId = await page.evaluate(() => window.store().canvasComponents.find((node) => node.type === 'ov-card').id)
  await page.evaluate((card) => {
    const s = window.store()
    s.updateComponentStyle(card, { width: '400px', height: '300px' })
    s.addComponent({ id: 'a', type: 'div', props: {}, targetSectionId: card, style: { left: '20px', top: '10px', width: '40px', height: '30px', background: '#409eff' } }, card)
    s.addComponent({ id: 'n', type: 'div', props: {}, targetSectionId: card, style: { left: '120px', top: '120px', width: '40px', height: '30px', background: '#f56c6c' } }, card)
  }, cardId)
  await page.waitForSelector('[data-component-id="n"]')
  const n = await page.locator('[data-component-id="n"]').boundingBox()
  // 3 px right of the neighbour's left edge: the guide pulls it onto that edge
  await drag(page, { x: n.x + 20, y: n.y + 15 }, { x: n.x + 20 - 97, y: n.y + 15 }, 10)
  const moved = await styleOf(page, 'n')
  assert.deepEqual([moved.left, moved.top], ['20px', '120px'])
  await page.close()
})

test('the preview draws the children of sections and tab pages, without the drop hint, and asks for no missing module', async () => {
  const page = await openEditor()
  const warnings = []
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()) })
  const box = await contentBox(page)
  await paletteDrop(page, paletteData('card', await paletteConfigOf('card')), box.x + 20, box.y + 20)
  await paletteDrop(page, paletteData('tabs', await paletteConfigOf('tabs')), box.x + 20, box.y + 250)
  await page.waitForFunction(() => window.store().canvasComponents.length === 2)
  await page.evaluate(() => {
    const s = window.store()
    const card = s.canvasComponents.find((node) => node.type === 'ov-card')
    const tabs = s.canvasComponents.find((node) => node.type === 'ov-tabs')
    const firstTab = `${tabs.props.datas.id}-${(tabs.props.datas.tabItems ?? [{ name: '1' }])[0].name}`
    s.addComponent({ id: 'in-card', type: 'div', props: {}, targetSectionId: card.id, style: { left: '5px', top: '5px', width: '30px', height: '20px', background: '#409eff' } }, card.id)
    s.addComponent({ id: 'in-tab', type: 'div', props: {}, targetSectionId: firstTab, style: { left: '5px', top: '5px', width: '30px', height: '20px', background: '#67c23a' } }, tabs.id)
  })
  await page.locator('.project-toolbar-right button', { hasText: '预览' }).click()
  const dialog = page.locator('.preview-dialog')
  await dialog.waitFor()
  await page.waitForFunction(() => document.querySelectorAll('.preview-renderer [data-section-id] .preview-component').length === 2)
  const hints = await page.evaluate(() => [...document.querySelectorAll('.preview-renderer [data-section-id]')].map((el) => getComputedStyle(el, '::before').content))
  assert.ok(hints.length > 0 && hints.every((content) => content === 'none'), JSON.stringify(hints))
  assert.deepEqual(warnings.filter((text) => text.includes('加载组件模块失败')), [])
  await page.close()
})

test('in the dark theme the window keeps its light look and its components their light colours', async () => {
  const page = await openEditor()
  await place(page, [{ id: 'i', type: 'el-input', props: { modelValue: '文字' }, style: { left: '20px', top: '20px', width: '200px', height: '32px' } }])
  await page.locator('.custom-titlebar .theme-button').click()
  await page.waitForFunction(() => document.documentElement.classList.contains('dark'))
  const look = await page.evaluate(() => {
    const content = document.querySelector('.canvas-content')
    const input = content.querySelector('[data-component-id="i"] .el-input__wrapper')
    return {
      background: getComputedStyle(content).backgroundColor,
      text: getComputedStyle(content).color,
      field: getComputedStyle(input).backgroundColor,
      page: getComputedStyle(document.body).backgroundColor
    }
  })
  assert.equal(look.background, 'rgb(255, 255, 255)')
  assert.equal(look.text, 'rgb(48, 49, 51)')
  assert.equal(look.field, 'rgb(255, 255, 255)')
  assert.notEqual(look.page, 'rgb(255, 255, 255)', 'the editor around the window is dark')
  await page.locator('.custom-titlebar .theme-button').click()
  await page.waitForFunction(() => !document.documentElement.classList.contains('dark'))
  await page.close()
})

test('a broken node shows its error details in a bordered block that scrolls inside the node', async () => {
  const page = await openEditor()
  // a node without a type cannot be drawn: its box shows the error with the stack under "错误详情:"
  await place(page, [{ id: 'broken', type: '', props: {}, style: { left: '20px', top: '20px', width: '260px', height: '160px' } }])
  const details = page.locator('[data-component-id="broken"] .error-details')
  await details.waitFor()
  await details.evaluate((el) => { el.querySelector('pre').textContent = Array.from({ length: 80 }, (_, i) => `    at frame${i} (component.js:${i}:1)`).join('\n') })
  await nextFrames(page)
  const look = await details.evaluate((el) => {
    const s = getComputedStyle(el)
    return { maxHeight: s.maxHeight, overflowY: s.overflowY, border: `${s.borderTopWidth} ${s.borderTopStyle} ${s.borderTopColor}`, font: s.fontFamily, scrolls: el.scrollHeight > el.clientHeight }
  })
  assert.deepEqual(look, { maxHeight: '150px', overflowY: 'auto', border: '1px solid rgb(245, 108, 108)', font: 'monospace', scrolls: true })
  const node = await page.locator('[data-component-id="broken"]').boundingBox()
  const box = await page.locator('[data-component-id="broken"] .custom-component-error').boundingBox()
  assert.ok(box.y + box.height <= node.y + node.height + 1, 'the error box stays inside its node')
  // the message above the details is what tells the user the cause
  const title = await page.locator('[data-component-id="broken"] .custom-component-error .el-alert').boundingBox()
  assert.ok(title.y >= box.y, `the message starts inside the box (${title.y} < ${box.y})`)
  await page.close()
})

test('Delete or Backspace with the window itself selected records no step and leaves its settings open', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await page.mouse.click(box.x + 300, box.y + 200)
  await page.waitForFunction(() => window.store().selectedComponentId === 'canvas')
  await page.locator('.right-panel .canvas-settings').waitFor()
  const undoable = () => page.evaluate(() => window.store().canUndo)
  const before = await undoable()
  const grid = () => page.locator('.grid-visible').count()
  const gridBefore = await grid()
  await page.keyboard.press('Delete')
  await page.keyboard.press('Backspace')
  // a key the canvas answers, handled after the two
  await page.keyboard.press('Control+g')
  await waitFor(async () => (await grid()) !== gridBefore, { what: 'the grid to be switched' })
  assert.equal(await undoable(), before)
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'canvas')
  assert.equal(await page.locator('.right-panel .canvas-settings').count(), 1)
  await page.close()
})

// A container that shows no section (tabs whose every tab was removed) takes
// nothing: a palette item and a moved node dropped on it are refused alike.
test('a node moved onto a container without a section is refused as a palette drop there is, and stays where it was', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await paletteDrop(page, paletteData('tabs', await paletteConfigOf('tabs')), box.x + 200, box.y + 40)
  const tabsId = await page.evaluate(() => window.store().canvasComponents.find((node) => node.type === 'ov-tabs').id)
  // the first click just after a drop is not always taken for the window: click until it is selected
  await waitFor(async () => {
    await page.mouse.click(box.x + 500, box.y + 380)
    return page.evaluate(() => window.store().selectedComponentId === 'canvas')
  }, { what: 'the window selected' })
  // the tabs' editor, while still shown, would give the emptied tabs a first tab again
  await page.locator('.right-panel .canvas-settings').waitFor()
  await page.evaluate((id) => { window.store().findComponentById(window.store().canvasComponents, id).props.datas.tabItems = [] }, tabsId)
  await page.waitForFunction((id) => document.querySelector(`[data-component-id="${id}"] .el-tabs`) && !document.querySelector(`[data-component-id="${id}"] [data-section-id]`), tabsId)
  const target = await page.locator(`[data-component-id="${tabsId}"]`).boundingBox()
  const point = { x: target.x + 200, y: target.y + 120 }
  const refusal = page.locator('.el-message--warning', { hasText: '该容器没有可放置的区域' })
  const children = () => page.evaluate((id) => window.store().findComponentById(window.store().canvasComponents, id).children.length, tabsId)

  await paletteDrop(page, paletteData('button', await paletteConfigOf('button')), point.x, point.y, { onTopmost: true })
  await refusal.first().waitFor()
  assert.equal(await page.evaluate(() => window.store().canvasComponents.length), 1)
  assert.equal(await children(), 0)

  await page.evaluate(() => document.querySelectorAll('.el-message').forEach((el) => el.remove()))
  await place(page, [{ id: 'n', type: 'div', props: {}, style: { left: '20px', top: '300px', width: '40px', height: '40px', background: '#f56c6c' } }])
  const n = await page.locator('[data-component-id="n"]').boundingBox()
  await drag(page, { x: n.x + 20, y: n.y + 20 }, point, 10)
  await refusal.first().waitFor()
  const where = await page.evaluate(() => {
    const s = window.store()
    return { parent: s.findParentComponent(s.canvasComponents, 'n')?.id ?? null, left: s.findComponentById(s.canvasComponents, 'n').style.left }
  })
  assert.deepEqual(where, { parent: null, left: '20px' })
  assert.equal(await children(), 0)
  await page.close()
})
