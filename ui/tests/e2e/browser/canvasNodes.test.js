import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { openEditor as openEditorPage } from '../support/editor.js'
import { distDir } from '../support/paths.js'
import { contentBox, drag, nextFrames, place, styleOf } from '../support/canvasPage.js'

// Pressing, moving, resizing and selecting nodes on the canvas.
const suite = browserSuite({ editor: distDir })

const openEditor = () => openEditorPage(suite.browser, suite.urls.editor)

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

// A library control placed as the palette places it.
const libraryNode = async (id, folder, style) => {
  const { default: config } = await import(`../../../src/components/library/basic/${folder}/config.js`)
  return { id, type: `ov-${folder}`, name: id, props: { datas: structuredClone(config.setStyle) }, style }
}

test('a control that took the keys gives them back on Escape or a press on the canvas, and its pop-up opens on the canvas in the light look', async () => {
  const page = await openEditor()
  await place(page, [
    await libraryNode('field', 'input', { left: '100px', top: '100px', width: '200px', height: '32px' }),
    await libraryNode('choice', 'select', { left: '400px', top: '200px', width: '200px', height: '32px' })
  ])
  const input = page.locator('[data-component-id="field"] input')
  await input.waitFor()
  const leftOf = async (id) => (await styleOf(page, id)).left
  const box = await contentBox(page)

  await input.click()
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'field')
  await page.keyboard.press('ArrowRight')
  assert.equal(await leftOf('field'), '100px', 'the focused field keeps its arrow keys')
  await page.keyboard.press('Escape')
  await page.keyboard.press('ArrowRight')
  assert.equal(await leftOf('field'), '101px')

  await input.click()
  await page.mouse.click(box.x + 500, box.y + 350)
  await page.evaluate(() => window.store().selectComponent('field'))
  await page.keyboard.press('ArrowRight')
  assert.equal(await leftOf('field'), '102px', 'a press on the canvas gives the keys back')

  await page.locator('.custom-titlebar .theme-button').click()
  await page.waitForFunction(() => document.documentElement.classList.contains('dark'))
  await page.locator('[data-component-id="choice"] .el-select__wrapper').click()
  const list = page.locator('.el-select-dropdown').locator('visible=true')
  await list.waitFor()
  const look = await list.evaluate((el) => ({
    onCanvas: Boolean(el.closest('.canvas-content')),
    background: getComputedStyle(el.closest('.el-popper')).backgroundColor
  }))
  assert.deepEqual(look, { onCanvas: true, background: 'rgb(255, 255, 255)' })
  await page.locator('.el-select-dropdown__item').locator('visible=true').nth(1).click()
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'choice', 'a choice in the list keeps the node selected')
  await page.keyboard.press('Escape')
  await page.mouse.move(box.x + 500, box.y + 350)
  await page.keyboard.press('ArrowRight')
  assert.equal(await leftOf('choice'), '401px')
  await page.locator('.custom-titlebar .theme-button').click()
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

// The first nodes are drawn while the rest wait their turn; a click on a
// drawn node then selects it.
test('a window of many nodes is drawn over several turns in their order, and a node drawn first can be selected meanwhile', async () => {
  const page = await openEditor()
  const count = 300
  await page.evaluate((n) => {
    const store = window.store()
    const components = Array.from({ length: n }, (_, i) => ({
      id: `many-${i}`, type: 'div', props: {}, style: { left: `${(i % 20) * 30}px`, top: `${Math.floor(i / 20) * 30}px`, width: '20px', height: '20px' }
    }))
    store.canvasList.push({ id: 'canvas-many', name: 'many', fileName: 'many', components, canvasSize: { width: 800, height: 600 }, canvasStyle: {} })
    const content = document.querySelector('.canvas-content')
    window.drawnStates = []
    new MutationObserver(() => {
      const ids = [...content.querySelectorAll(':scope > .rendered-component')].map((element) => element.dataset.componentId)
      window.drawnStates.push(ids)
      if (ids.length === 0 || window.clickedAt !== undefined) return
      window.clickedAt = ids.length
      content.querySelector('[data-component-id="many-0"]').click()
      window.selectedMeanwhile = store.selectedComponentId
    }).observe(content, { childList: true })
    store.switchCanvas('canvas-many')
  }, count)
  await page.waitForFunction((n) => document.querySelectorAll('.canvas-content > .rendered-component').length === n, count)
  const { states, clickedAt, selected } = await page.evaluate(() => ({ states: window.drawnStates, clickedAt: window.clickedAt, selected: window.selectedMeanwhile }))
  const order = Array.from({ length: count }, (_, i) => `many-${i}`)
  for (const ids of states) assert.deepEqual(ids, order.slice(0, ids.length))
  assert.ok(new Set(states.map((ids) => ids.length).filter((n) => n > 0 && n < count)).size >= 2, JSON.stringify(states.map((ids) => ids.length)))
  assert.ok(clickedAt < count)
  assert.equal(selected, 'many-0')
  assert.equal(await page.locator('[data-component-id="many-0"].selected').count(), 1)
  await page.close()
})

// Two windows of many nodes each; both hold a node "twin" of the same id.
function twoWindows(n) {
  const store = window.store()
  const windowOf = (id, prefix, left) => ({
    id, name: id, fileName: id, canvasSize: { width: 800, height: 600 }, canvasStyle: {},
    components: [
      { id: 'twin', type: 'div', props: {}, style: { left: `${left}px`, top: '500px', width: '40px', height: '40px' } },
      ...Array.from({ length: n }, (_, i) => ({
        id: `${prefix}-${i}`, type: 'div', props: {}, style: { left: `${(i % 20) * 30}px`, top: `${Math.floor(i / 20) * 30}px`, width: '20px', height: '20px' }
      }))
    ]
  })
  store.canvasList.push(windowOf('canvas-first', 'first', 100), windowOf('canvas-second', 'second', 300))
  store.switchCanvas('canvas-first')
}

// Goes to the second window, recording what the canvas shows and what is still
// mounted of the window left at every change of either: a window left must
// never show, and goes over several turns.
function leaveFirstWindow() {
  const content = document.querySelector('.canvas-content')
  const parking = document.querySelector('.canvas-parking')
  window.layerStates = []
  const record = () => window.layerStates.push({
    shown: [...content.querySelectorAll(':scope > .rendered-component')].map((element) => element.dataset.componentId),
    parked: parking.querySelectorAll(':scope > .rendered-component').length
  })
  const observer = new MutationObserver(record)
  observer.observe(content, { childList: true })
  observer.observe(parking, { childList: true })
  window.store().switchCanvas('canvas-second')
}

const drawnCount = (page, n) => page.waitForFunction((count) => document.querySelectorAll('.canvas-content > .rendered-component').length === count, n)

test('leaving a window of many nodes hides them at once and takes them down over several turns; the window shown is drawn in turns and never meets them', async () => {
  const page = await openEditor()
  const n = 300
  await page.evaluate(twoWindows, n)
  await drawnCount(page, n + 1)
  await page.evaluate(leaveFirstWindow)
  await drawnCount(page, n + 1)
  await page.waitForFunction(() => document.querySelectorAll('.canvas-parking .rendered-component').length === 0)
  const states = await page.evaluate(() => window.layerStates)
  for (const { shown } of states) assert.ok(shown.every((id) => id === 'twin' || id.startsWith('second-')), JSON.stringify(shown))
  const parked = states.map((state) => state.parked)
  assert.equal(parked[0], n + 1)
  assert.ok(new Set(parked.filter((count) => count > 0 && count < n + 1)).size >= 2, JSON.stringify(parked))
  assert.ok(new Set(states.map((state) => state.shown.length).filter((count) => count > 0 && count < n + 1)).size >= 2)

  // the node of the same id is this window's, in view, and a click on it selects it
  const twin = page.locator('.canvas-content > [data-component-id="twin"]')
  assert.equal(await twin.evaluate((element) => element.style.left), '300px')
  await twin.click()
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'twin')
  assert.equal(await page.locator('.canvas-content > [data-component-id="twin"].selected:not(.out-of-view)').count(), 1)
  assert.equal(await page.locator('.rendered-component').count(), n + 1)
  await page.close()
})

test('coming back to a window still being taken down shows its nodes as they were drawn, and they answer clicks', async () => {
  const page = await openEditor()
  const n = 300
  await page.evaluate(twoWindows, n)
  await drawnCount(page, n + 1)
  await page.evaluate(() => {
    window.firstDrawn = document.querySelector('.canvas-content > [data-component-id="first-0"]')
    window.store().switchCanvas('canvas-second')
  })
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))))
  await page.evaluate(() => window.store().switchCanvas('canvas-first'))
  await drawnCount(page, n + 1)
  assert.equal(await page.evaluate(() => document.querySelector('.canvas-content > [data-component-id="first-0"]') === window.firstDrawn), true)
  assert.equal(await page.locator('.canvas-content > [data-component-id="twin"]').evaluate((element) => element.style.left), '100px')
  await page.locator('.canvas-content > [data-component-id="first-0"]').click()
  assert.equal(await page.evaluate(() => window.store().selectedComponentId), 'first-0')
  await page.waitForFunction(() => document.querySelectorAll('.canvas-parking .rendered-component').length === 0)
  assert.equal(await page.locator('.rendered-component').count(), n + 1)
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

test('a plain control is drawn as large as its node', async () => {
  const page = await openEditor()
  const types = ['el-button', 'el-switch', 'el-input']
  await place(page, types.map((type, i) => ({ id: `n${i}`, type, props: {}, style: { left: '20px', top: `${20 + i * 90}px`, width: '200px', height: '70px' } })))
  for (const [i, type] of types.entries()) {
    const own = await page.locator(`[data-component-id="n${i}"] > :not(.drag-handle)`).first().boundingBox()
    assert.deepEqual([Math.round(own.width), Math.round(own.height)], [200, 70], type)
  }
  await page.close()
})

test('the preview shows the whole of an 800 × 600 window at the default window size and at the smallest', async () => {
  const page = await openEditor()
  await page.evaluate(() => window.store().updateCanvasSize({ width: 800, height: 600 }))
  await place(page, [{ id: 'corner', type: 'div', props: {}, style: { left: '760px', top: '560px', width: '40px', height: '40px' } }])
  for (const [width, height] of [[1050, 800], [800, 600]]) {
    await page.setViewportSize({ width, height })
    await page.locator('.project-toolbar-right button', { hasText: '预览' }).click()
    await page.locator('.preview-dialog .preview-renderer > .preview-component').waitFor()
    const seen = await page.evaluate(() => {
      const design = document.querySelector('.preview-dialog .preview-container').getBoundingClientRect()
      const body = document.querySelector('.preview-dialog .preview-body').getBoundingClientRect()
      const corner = document.querySelector('.preview-dialog .preview-renderer > .preview-component').getBoundingClientRect()
      const inside = (r, box) => r.left >= box.left - 0.5 && r.top >= box.top - 0.5 && r.right <= box.right + 0.5 && r.bottom <= box.bottom + 0.5
      const windowBox = { left: 0, top: 0, right: innerWidth, bottom: innerHeight }
      return { inBody: inside(design, body), inWindow: inside(design, windowBox), cornerSeen: inside(corner, windowBox) && inside(corner, design) }
    })
    assert.deepEqual(seen, { inBody: true, inWindow: true, cornerSeen: true }, `${width} × ${height}`)
    await page.locator('.preview-dialog button', { hasText: '关闭' }).click()
    await page.locator('.preview-dialog').waitFor({ state: 'hidden' })
  }
  await page.close()
})

// The group's label sits above the group unless that hides the title bar's
// text or leaves the window; then it goes below the group.
test('the multi-selection label covers no node near the top of the window and stays in the window', async () => {
  const titleBar = { id: 'bar', type: 'ov-title-bar', props: { title: '应用程序标题' }, style: { left: '0px', top: '0px', width: '100%', height: '32px' } }
  for (const [what, selected] of [['just below the title bar', ['a', 'b']], ['with the title bar', ['bar', 'a']]]) {
    const page = await openEditor()
    await place(page, [titleBar, square('a', 20, 40), square('b', 100, 40)])
    await page.evaluate((ids) => ids.forEach((id) => window.store().toggleComponentSelection(id, true)), selected)
    await nextFrames(page)
    const label = await page.locator('.multi-select-label').boundingBox()
    const windowBox = await contentBox(page)
    assert.ok(label.y >= windowBox.y && label.y + label.height <= windowBox.y + windowBox.height, `${what}: the label is in the window`)
    for (const id of ['bar', 'a', 'b']) {
      const node = await page.locator(`[data-component-id="${id}"]`).boundingBox()
      const covers = label.x < node.x + node.width && node.x < label.x + label.width && label.y < node.y + node.height && node.y < label.y + label.height
      assert.equal(covers, false, `${what}: the label covers ${id}`)
    }
    await page.close()
  }
})
