import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchChromium } from '../support/chromium.js'
import { serveStatic } from '../support/static-server.js'
import { distDir } from '../support/paths.js'

let browser, server
before(async () => {
  server = await serveStatic(distDir)
  browser = await launchChromium()
})
after(async () => {
  await browser?.close()
  await server?.close()
})

// The editor without its welcome dialog, with the design store at hand as `store()`.
async function openEditor() {
  const page = await browser.newPage()
  await page.addInitScript(() => {
    localStorage.setItem('orvane_dontShowWelcome', 'true')
    window.store = () => document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')
  })
  await page.goto(server.url + '/')
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  return page
}

const contentBox = (page) => page.locator('.canvas-content').boundingBox()

async function place(page, nodes) {
  await page.evaluate((list) => {
    for (const node of list) window.store().addComponent(node)
  }, nodes)
  await page.waitForTimeout(50)
}

const styleOf = (page, id) => page.evaluate((i) => ({ ...window.store().findComponentById(window.store().canvasComponents, i).style }), id)

async function drag(page, from, to, steps = 5) {
  await page.mouse.move(from.x, from.y)
  await page.mouse.down()
  await page.mouse.move(to.x, to.y, { steps })
  await page.mouse.up()
  await page.waitForTimeout(100)
}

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
