import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { openEditor as openEditorPage } from '../support/editor.js'
import fs from 'node:fs'
import path from 'node:path'
import { pathToFileURL } from 'node:url'
import { distDir, uiRoot } from '../support/paths.js'

const suite = browserSuite({ editor: distDir })

const openEditor = () => openEditorPage(suite.browser, suite.urls.editor)

const contentBox = (page) => page.locator('.canvas-content').boundingBox()

async function place(page, nodes) {
  await page.evaluate((list) => {
    for (const node of list) window.store().addComponent(node)
  }, nodes)
  await page.waitForTimeout(50)
}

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

const styleOf = (page, id) => page.evaluate((i) => ({ ...window.store().findComponentById(window.store().canvasComponents, i).style }), id)

async function drag(page, from, to, steps = 5) {
  await page.mouse.move(from.x, from.y)
  await page.mouse.down()
  await page.mouse.move(to.x, to.y, { steps })
  await page.mouse.up()
  await page.waitForTimeout(100)
}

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
  // each library part loads on its first use; a busy machine takes a while
  await page.waitForFunction((count) => document.querySelectorAll('.canvas-content > [data-component-id]').length >= count &&
    !document.querySelector('.canvas-content > [data-component-id] > .component-loading'), entries.length)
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

test('a palette item dropped into a card section lands there and leaves no drop marks behind', async () => {
  const page = await openEditor()
  const box = await contentBox(page)
  await paletteDrop(page, paletteData('card', await paletteConfigOf('card')), box.x + 50, box.y + 50)
  const cardId = await page.evaluate(() => window.store().canvasComponents[0].id)
  const section = await page.locator(`[data-section-id="${cardId}"]`).boundingBox()
  const at = { x: section.x + 30, y: section.y + 30 }
  assert.ok(await paletteHover(page, at.x, at.y) > 0, 'the section is marked while the item is over it')
  await paletteDrop(page, paletteData('button', await paletteConfigOf('button')), at.x, at.y, { onTopmost: true })
  await page.waitForTimeout(50)
  const child = await page.evaluate(() => window.store().canvasComponents[0].children?.[0] ?? null)
  assert.equal(child?.targetSectionId, cardId)
  assert.equal(await page.locator('.drag-hover, .drag-over-container').count(), 0)
  await page.close()
})

test('a palette item dropped on the tab strip lands in the active tab, where it is drawn', async () => {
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
  await page.waitForTimeout(50)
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

test('a press on an input only selects its node; dragging the node moves it with one undo step', async () => {
  const page = await openEditor()
  await place(page, [
    { id: 'field', type: 'el-input', props: {}, style: { left: '100px', top: '100px', width: '150px', height: '32px' } },
    { id: 'box', type: 'div', props: {}, style: { left: '300px', top: '200px', width: '80px', height: '60px' } }
  ])
  const input = await page.locator('[data-component-id="field"] input').boundingBox()
  await page.mouse.move(input.x + 20, input.y + 10)
  await page.mouse.down()
  await page.mouse.move(input.x + 120, input.y + 90, { steps: 5 })
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'field')
  assert.equal(await page.evaluate(() => window.store().isDraggingComponent), false)
  assert.equal(await page.locator('.global-drag-preview').count(), 0)
  await page.mouse.up()
  assert.deepEqual(await styleOf(page, 'field').then((s) => [s.left, s.top]), ['100px', '100px'])

  const box = await page.locator('[data-component-id="box"]').boundingBox()
  await drag(page, { x: box.x + 40, y: box.y + 30 }, { x: box.x + 40 - 60, y: box.y + 30 + 22 }, 10)
  assert.deepEqual(await styleOf(page, 'box').then((s) => [s.left, s.top]), ['240px', '220px'])
  await page.mouse.move(box.x + 10, box.y + 10)
  await page.keyboard.press('Control+z')
  assert.deepEqual(await styleOf(page, 'box').then((s) => [s.left, s.top]), ['300px', '200px'])
  await page.close()
})

test('resizing keeps the minimums and one resize is one undo step', async () => {
  const page = await openEditor()
  await place(page, [{ id: 'n', type: 'div', props: {}, style: { left: '100px', top: '100px', width: '60px', height: '40px' } }])
  await page.evaluate(() => window.store().selectComponent('n'))
  const west = await page.locator('.resize-handles-container .handle-w').boundingBox()
  const c = { x: west.x + west.width / 2, y: west.y + west.height / 2 }
  await drag(page, c, { x: c.x + 50, y: c.y }, 10)
  const after = await styleOf(page, 'n')
  assert.deepEqual([after.left, after.width], ['130px', '30px'])
  await page.mouse.move(c.x, c.y + 100)
  await page.keyboard.press('Control+z')
  assert.deepEqual(await styleOf(page, 'n').then((s) => [s.left, s.width]), ['100px', '60px'])

  const box = await contentBox(page)
  await page.mouse.click(box.x + 400, box.y + 300)
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'canvas')
  const corner = await page.locator('.canvas-resize-handles .handle-se').boundingBox()
  await drag(page, { x: corner.x + 6, y: corner.y + 6 }, { x: corner.x - 800, y: corner.y - 800 }, 5)
  assert.deepEqual(await page.evaluate(() => ({ ...window.store().canvasSize })), { width: 100, height: 100 })
  await page.close()
})

test('arrow keys step, snap onto a guide and step off it again', async () => {
  const page = await openEditor()
  await place(page, [
    { id: 'guide', type: 'div', props: {}, style: { left: '100px', top: '300px', width: '50px', height: '20px' } },
    { id: 'n', type: 'div', props: {}, style: { left: '104px', top: '10px', width: '20px', height: '20px' } }
  ])
  await page.evaluate(() => window.store().selectComponent('n'))
  const box = await contentBox(page)
  await page.mouse.move(box.x + 500, box.y + 200)
  const lefts = []
  for (const key of ['ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft']) {
    await page.keyboard.press(key)
    lefts.push((await styleOf(page, 'n')).left)
  }
  assert.deepEqual(lefts, ['100px', '99px', '98px', '97px'])
  await page.keyboard.press('Shift+ArrowRight')
  assert.equal((await styleOf(page, 'n')).left, '107px')
  await page.keyboard.press('ArrowLeft')
  assert.equal(await page.locator('.alignment-guide').count(), 0)
  await page.keyboard.press('ArrowLeft')
  assert.equal((await styleOf(page, 'n')).left, '100px', 'five px from the guide it jumps on')
  assert.equal(await page.locator('.canvas-content .alignment-guide-vertical').count(), 1)
  await page.screenshot({ path: process.env.CANVAS_SHOTS ? `${process.env.CANVAS_SHOTS}/guides.png` : undefined })

  await page.mouse.move(box.x + 500, box.y + 800)
  await page.keyboard.press('ArrowLeft')
  assert.equal((await styleOf(page, 'n')).left, '100px', 'keys do nothing outside the canvas')
  await page.close()
})

test('bring to front from the context menu tops every top-level node', async () => {
  const page = await openEditor()
  await place(page, [
    { id: 'a', type: 'div', props: {}, style: { left: '10px', top: '10px', width: '50px', height: '50px' } },
    { id: 'b', type: 'div', props: {}, style: { left: '100px', top: '10px', width: '50px', height: '50px' } }
  ])
  const a = await page.locator('[data-component-id="a"]').boundingBox()
  await page.mouse.click(a.x + 25, a.y + 25, { button: 'right' })
  await page.locator('.context-menu-item', { hasText: '置于顶层' }).click()
  const z = await page.evaluate(() => window.store().canvasComponents.map((n) => parseInt(n.style.zIndex, 10)))
  assert.ok(z[0] > z[1])
  assert.equal(await page.locator('.context-menu').count(), 0)
  await page.close()
})

// On a large window the browser's every frame would visit each node: nodes
// far outside the scrolled view are not drawn until they come near it.
test('nodes far outside the scrolled view are drawn once the canvas is scrolled to them, and a click there selects them', async () => {
  const page = await openEditor()
  await page.evaluate(() => window.store().updateCanvasSize({ width: 3000, height: 2000 }))
  await place(page, [
    { id: 'near', type: 'div', props: {}, style: { left: '20px', top: '20px', width: '80px', height: '60px', background: '#409eff' } },
    { id: 'far', type: 'div', props: {}, style: { left: '2800px', top: '1800px', width: '80px', height: '60px', background: '#f56c6c' } }
  ])
  const drawn = () => page.evaluate(() => ['near', 'far'].map((id) => getComputedStyle(document.querySelector(`[data-component-id="${id}"]`)).visibility))
  await page.waitForSelector('[data-component-id="far"].out-of-view', { state: 'attached' })
  assert.deepEqual(await drawn(), ['visible', 'hidden'])

  await page.evaluate(() => {
    const container = document.querySelector('.canvas-container')
    container.scrollLeft = container.scrollWidth
    container.scrollTop = container.scrollHeight
  })
  await page.waitForSelector('[data-component-id="near"].out-of-view', { state: 'attached' })
  await page.waitForSelector('[data-component-id="far"]:not(.out-of-view)')
  assert.deepEqual(await drawn(), ['hidden', 'visible'])
  const far = await page.locator('[data-component-id="far"]').boundingBox()
  await page.mouse.click(far.x + 40, far.y + 30)
  await page.waitForFunction(() => window.store().selectedComponentId === 'far')
  assert.equal(await page.locator('[data-component-id="far"].selected').count(), 1)
  await page.close()
})

// The canvas content is a layer of its own: fixed-position elements opened on
// it must still be placed against the window, whatever the scroll.
test('on a scrolled canvas the context menu opens at the pointer and the size tag in the window corner', async () => {
  const page = await openEditor()
  await page.evaluate(() => window.store().updateCanvasSize({ width: 3000, height: 2000 }))
  await place(page, [{ id: 'far', type: 'div', props: {}, style: { left: '1400px', top: '900px', width: '80px', height: '60px' } }])
  await page.evaluate(() => {
    const container = document.querySelector('.canvas-container')
    container.scrollLeft = 1200
    container.scrollTop = 800
  })
  await page.waitForFunction(() => document.querySelector('.canvas-container').scrollTop === 800)
  await page.waitForSelector('[data-component-id="far"]:not(.out-of-view)')
  const node = await page.locator('[data-component-id="far"]').boundingBox()
  const pointer = { x: node.x + 30, y: node.y + 20 }
  await page.mouse.click(pointer.x, pointer.y, { button: 'right' })
  const menu = await page.locator('.context-menu').boundingBox()
  assert.ok(Math.abs(menu.x - pointer.x) <= 2 && Math.abs(menu.y - pointer.y) <= 2, `menu at ${menu.x},${menu.y}, pointer at ${pointer.x},${pointer.y}`)
  await page.keyboard.press('Escape')
  await page.waitForSelector('.context-menu', { state: 'detached' })

  const east = await page.locator('.resize-handles-container .handle-e').boundingBox()
  await page.mouse.move(east.x + east.width / 2, east.y + east.height / 2)
  await page.mouse.down()
  await page.mouse.move(east.x + 30, east.y + east.height / 2, { steps: 5 })
  // the tag zooms in: measured once it stands still
  await page.waitForFunction(() => document.querySelector('.component-size-tag')?.getAnimations().length === 0)
  const tag = await page.locator('.component-size-tag').boundingBox()
  const viewport = page.viewportSize()
  assert.ok(Math.abs(viewport.width - 10 - (tag.x + tag.width)) <= 2 && Math.abs(tag.y - 10) <= 2, `size tag at ${tag.x},${tag.y}`)
  await page.mouse.up()
  await page.close()
})

test('a rubber band starts past 5 px, adds with Ctrl, and a group drag clamps members on their own', async () => {
  const page = await openEditor()
  await place(page, [
    { id: 'a', type: 'div', props: {}, style: { left: '10px', top: '100px', width: '20px', height: '20px' } },
    { id: 'b', type: 'div', props: {}, style: { left: '40px', top: '100px', width: '20px', height: '20px' } },
    { id: 'c', type: 'div', props: {}, style: { left: '300px', top: '300px', width: '20px', height: '20px' } }
  ])
  const box = await contentBox(page)
  const at = (x, y) => ({ x: box.x + 1 + x, y: box.y + 1 + y })
  const selection = () => page.evaluate(() => ({ id: window.store().selectedComponentId, ids: [...window.store().selectedComponentIds] }))

  await drag(page, at(5, 130), at(10, 135))
  assert.deepEqual(await selection(), { id: 'canvas', ids: [] }, 'five px is a click')
  await drag(page, at(5, 130), at(11, 136))
  assert.deepEqual(await selection(), { id: null, ids: [] }, 'six px starts a band over nothing')

  await drag(page, at(5, 130), at(45, 95))
  assert.deepEqual((await selection()).ids, ['a', 'b'])
  await page.keyboard.down('Control')
  await drag(page, at(290, 290), at(310, 310))
  await page.keyboard.up('Control')
  assert.deepEqual((await selection()).ids, ['a', 'b', 'c'])

  await drag(page, at(5, 130), at(45, 95))
  const b = await page.locator('[data-component-id="b"]').boundingBox()
  await drag(page, { x: b.x + 10, y: b.y + 10 }, { x: b.x - 20, y: b.y + 10 }, 6)
  const lefts = () => page.evaluate(() => ['a', 'b'].map((id) => window.store().findComponentById(window.store().canvasComponents, id).style.left))
  assert.deepEqual(await lefts(), ['0px', '10px'])
  await page.mouse.move(box.x + 500, box.y + 350)
  await page.keyboard.press('Control+z')
  assert.deepEqual(await lefts(), ['10px', '40px'], 'one undo takes back the group drag')

  await page.keyboard.press('Shift+ArrowLeft')
  await page.keyboard.press('Shift+ArrowLeft')
  assert.deepEqual(await lefts(), ['0px', '30px'], 'keys stop the group as a whole')
  await page.close()
})

test('the toolbar distributes three selected, and the preview draws the window and follows it', async () => {
  const page = await openEditor()
  await place(page, [
    { id: 'a', type: 'div', props: {}, style: { left: '10px', top: '10px', width: '40px', height: '40px', background: '#409eff' } },
    { id: 'b', type: 'div', props: {}, style: { left: '200px', top: '10px', width: '40px', height: '40px', background: '#67c23a' } },
    { id: 'c', type: 'div', props: {}, style: { left: '410px', top: '10px', width: '40px', height: '40px', background: '#e6a23c' } }
  ])
  const distribute = page.locator('.multi-select-toolbar button[data-mode="horizontal"]')
  assert.equal(await distribute.isDisabled(), true)
  await page.evaluate(() => ['a', 'b', 'c'].forEach((id) => window.store().toggleComponentSelection(id, true)))
  await distribute.click()
  assert.equal((await styleOf(page, 'b')).left, '210px')
  await page.locator('.el-message', { hasText: '水平均分完成' }).waitFor()

  await page.locator('.project-toolbar-right button', { hasText: '预览' }).click()
  const dialog = page.locator('.preview-dialog')
  await dialog.waitFor()
  assert.equal(await dialog.locator('.el-dialog__title').textContent(), '预览窗口')
  assert.equal(await dialog.locator('.preview-renderer > .preview-component.preview-mode').count(), 3)
  await page.evaluate(() => window.store().updateComponentStyle('a', { top: '100px' }))
  await page.waitForFunction(() => document.querySelector('.preview-renderer > .preview-component')?.style.top === '100px')
  await page.screenshot({ path: process.env.CANVAS_SHOTS ? `${process.env.CANVAS_SHOTS}/preview.png` : undefined })
  await dialog.locator('button', { hasText: '关闭' }).click()
  await dialog.waitFor({ state: 'hidden' })
  await page.close()
})

// A plain 40 px square node at (left, top).
const square = (id, left, top) => ({ id, type: 'div', props: {}, style: { left: `${left}px`, top: `${top}px`, width: '40px', height: '40px' } })

test('an east grip changes the width alone, and the resized node stays selected', async () => {
  const page = await openEditor()
  await place(page, [{ id: 'n', type: 'div', props: {}, style: { left: '12px', top: '13px', width: '60px', height: '40px' } }])
  await page.evaluate(() => window.store().selectComponent('n'))
  const east = await page.locator('.resize-handles-container .handle-e').boundingBox()
  const c = { x: east.x + east.width / 2, y: east.y + east.height / 2 }
  await drag(page, c, { x: c.x + 41, y: c.y + 3 }, 10)
  const after = await styleOf(page, 'n')
  assert.deepEqual([after.left, after.top, after.width, after.height], ['12px', '13px', '100px', '40px'])
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'n')
  await page.close()
})

test('a press on a multi-selection that moves nothing records no step and leaves the project saved', async () => {
  const page = await openEditor()
  await place(page, [square('a', 20, 20), square('b', 100, 20)])
  await page.evaluate(() => ['a', 'b'].forEach((id) => window.store().toggleComponentSelection(id, true)))
  // saved: in a plain browser the save is a download
  await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+s')])
  await page.evaluate(() => {
    window.statusChanges = []
    document.addEventListener('project-status-changed', (e) => window.statusChanges.push(e.detail.hasUnsavedChanges))
  })
  const frame = await page.locator('.multi-select-bounds').boundingBox()
  await page.mouse.move(frame.x + 30, frame.y + 30)
  await page.mouse.down()
  await page.mouse.up()
  assert.deepEqual(await page.evaluate(() => window.statusChanges), [])
  // the one undo there is takes back the last node added
  await page.keyboard.press('Control+z')
  assert.equal(await page.evaluate(() => window.store().canvasComponents.length), 1)
  await page.close()
})

test('Ctrl+click adds a node to the single selection', async () => {
  const page = await openEditor()
  await place(page, [square('a', 20, 20), square('b', 100, 20)])
  const a = await page.locator('[data-component-id="a"]').boundingBox()
  const b = await page.locator('[data-component-id="b"]').boundingBox()
  await page.mouse.click(a.x + 20, a.y + 20)
  await page.waitForFunction(() => window.store().selectedComponentId === 'a')
  await page.keyboard.down('Control')
  await page.mouse.click(b.x + 20, b.y + 20)
  await page.keyboard.up('Control')
  const selection = await page.evaluate(() => ({ multi: window.store().isMultiSelectMode, ids: [...window.store().selectedComponentIds].sort() }))
  assert.deepEqual(selection, { multi: true, ids: ['a', 'b'] })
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
