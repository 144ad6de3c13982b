import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite, fixturePage } from '../support/browserSuite.js'
import { openEditor } from '../support/editor.js'
import { distDir } from '../support/paths.js'
import { waitFor } from '../support/ports.js'
import { nextFrames } from '../support/canvasPage.js'

const suite = browserSuite({ page: fixturePage('containers'), editor: distDir })

// A page of a generated application holding the given nodes: [folder, id, datas, children, size].
async function runningPage(nodes) {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness)
  await page.evaluate((list) => list.forEach((node) => window.harness.place(...node)), nodes)
  await page.waitForSelector(`.box-${nodes.at(-1)[1]} > *`)
  return page
}

const box = (page, selector) => page.locator(selector).boundingBox()

// Children are placed from the section's padding edge, inside its border.
async function offsetInSection(page, selector) {
  return page.evaluate((found) => {
    const child = document.querySelector(found)
    const section = child.closest('[data-section-id]')
    const [c, s] = [child.getBoundingClientRect(), section.getBoundingClientRect()]
    return { section: section.getAttribute('data-section-id'), x: Math.round(c.left - s.left - section.clientLeft), y: Math.round(c.top - s.top - section.clientTop) }
  }, selector)
}

test('card, group box and row draw each child in their one section, placed from its top left whatever the padding', async () => {
  const child = (section) => [{ section, id: `in-${section}`, left: 10, top: 15 }]
  const page = await runningPage([
    ['card', 'ov-card-c1', { bodyStyle: { padding: '30px' } }, child('ov-card-c1')],
    ['fieldset', 'ov-fieldset-f1', { padding: '25px' }, child('ov-fieldset-f1')],
    ['row', 'ov-row-r1', { showBorder: true, borderWidth: 3 }, child('ov-row-r1')]
  ])
  for (const id of ['ov-card-c1', 'ov-fieldset-f1', 'ov-row-r1']) {
    assert.equal(await page.locator(`.box-${id} [data-section-id]`).count(), 1)
    assert.deepEqual(await offsetInSection(page, `[data-child="in-${id}"]`), { section: id, x: 10, y: 15 })
  }
  const card = await box(page, '.box-ov-card-c1 .card-content')
  const body = await box(page, '.box-ov-card-c1 .el-card__body')
  assert.deepEqual([card.width, card.height], [body.width, body.height])
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})

test('a tab page draws its own children only while its tab is active; a child of no tab is not drawn', async () => {
  const id = 'ov-tabs-t1'
  const page = await runningPage([
    ['tabs', id, {}, [
      { section: `${id}-1`, id: 'first', left: 5, top: 5 },
      { section: `${id}-2`, id: 'second', left: 20, top: 30 },
      { section: id, id: 'on-strip', left: 0, top: 0 }
    ]]
  ])
  const shown = (child) => page.locator(`[data-child="${child}"]`).isVisible()
  assert.equal(await shown('first'), true)
  assert.equal(await shown('second'), false)
  assert.equal(await page.locator('[data-child="on-strip"]').count(), 0)
  await page.locator('.el-tabs__item', { hasText: '配置管理' }).click()
  await waitFor(() => shown('second'), { what: 'the second tab page' })
  assert.equal(await shown('first'), false)
  assert.deepEqual(await offsetInSection(page, '[data-child="second"]'), { section: `${id}-2`, x: 20, y: 30 })
  const pane = await box(page, `[data-section-id="${id}-2"]`)
  assert.ok(pane.height >= 130)
  const sent = await page.evaluate(() => window.harness.events().map((event) => [event.eventType, event.data]))
  assert.deepEqual(sent, [
    ['click', { event: 'tabClick', tabName: '2', tabLabel: '配置管理' }],
    ['change', { event: 'tabChange', tabName: '2' }]
  ])
  await page.close()
})

test('a page-mode row frames the route of its page, and the bridge reaches the components inside the frame', async () => {
  const page = await runningPage([
    ['row', 'ov-row-p3', { containerMode: 'page', targetPageName: 'page_3' }, [{ section: 'ov-row-p3', id: 'hidden-child', left: 0, top: 0 }]],
    ['row', 'ov-row-p1', { containerMode: 'page', targetPageName: 'PAGE_1' }]
  ])
  const sources = await page.evaluate(() => [...document.querySelectorAll('.page-iframe')].map((frame) => frame.getAttribute('src')))
  assert.deepEqual(sources, [`${suite.urls.page}/#/page_3`, `${suite.urls.page}/#/`])
  assert.equal(await page.locator('[data-child="hidden-child"]').count(), 0)
  assert.equal(await page.locator('.box-ov-row-p3 [data-section-id]').count(), 0)
  const header = () => page.evaluate(() => window.OrvaneAPI.getComponent('card-of-/page_3')?.getHeader() ?? null)
  await waitFor(async () => (await header()) === '/page_3', { what: 'the framed page\'s card' })
  await waitFor(() => page.locator('.box-ov-row-p3 .page-loading').count().then((count) => count === 0), { what: 'the frame to load' })
  await page.close()
})

test('the pill slider covers the active tab and follows it', async () => {
  const page = await runningPage([['newtabs', 'ov-newtabs-n1', { tabsStyle: 'pill', activeTab: 'tab2' }, [], { width: 400, height: 50 }]])
  const covers = async (label) => {
    const [slider, item] = await Promise.all([box(page, '.slider'), box(page, `.tab-item:has-text("${label}")`)])
    return Math.abs(slider.x - item.x) < 1.5 && Math.abs(slider.width - item.width) < 1.5
  }
  assert.equal(await covers('歌单广场'), true)
  await page.locator('.tab-item', { hasText: '歌手' }).click()
  await waitFor(() => covers('歌手'), { what: 'the slider over the clicked tab' })
  const [event] = await page.evaluate(() => window.harness.events())
  assert.deepEqual(event.data, { activeTab: 'tab4', tabData: { id: 'tab4', label: '歌手', active: false }, index: 3 })
  await page.close()
})

test('the title bar keeps its minimum height for a bare number, gives the bar to the drag area when no button shows, and reports viewport positions', async () => {
  const page = await runningPage([
    ['title-bar', 'ov-title-bar-a', { height: '40' }, [], { width: 600, height: 20 }],
    ['title-bar', 'ov-title-bar-c', { height: '40px' }, [], { width: 600, height: 20 }],
    ['title-bar', 'ov-title-bar-b', { showMinimize: false, showMaximize: false, showClose: false }, [], { width: 600, height: 32 }]
  ])
  assert.equal((await box(page, '.box-ov-title-bar-a .title-bar')).height, 32)
  assert.equal((await box(page, '.box-ov-title-bar-c .title-bar')).height, 40)
  const bar = await box(page, '.box-ov-title-bar-b .title-bar')
  const dragArea = await box(page, '.box-ov-title-bar-b .title-bar-left')
  assert.ok(dragArea.width >= bar.width - 20 - 1, `drag area ${dragArea.width} of ${bar.width}`)
  const close = await box(page, '.box-ov-title-bar-a .close')
  await page.mouse.click(close.x + 5, close.y + 6)
  const title = await box(page, '.box-ov-title-bar-a .title')
  await page.mouse.move(title.x + 3, title.y + 4)
  await page.mouse.down()
  await page.mouse.up()
  const sent = await page.evaluate(() => window.harness.events().map((event) => [event.eventType, event.data]))
  assert.deepEqual(sent, [
    ['click', { action: 'close', x: Math.round(close.x + 5), y: Math.round(close.y + 6) }],
    ['mouseDown', { action: 'titleBarMouseDown', x: Math.round(title.x + 3), y: Math.round(title.y + 4), button: 0 }]
  ])
  await page.close()
})

test('on the design canvas a card draws its child in its section, an empty section shows the drop hint until dragged over, and a page-mode row shows its placeholder', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => {
    const child = { id: 'in-card', type: 'div', props: {}, style: { left: '10px', top: '15px', width: '40px', height: '20px' }, targetSectionId: 'card' }
    window.store().addComponent({ id: 'card', type: 'ov-card', props: { datas: { header: '卡片标题', showHeader: true, content: '', bodyStyle: { padding: '0px' } } }, style: { left: '20px', top: '20px', width: '300px', height: '200px' }, children: [child] })
    window.store().addComponent({ id: 'row', type: 'ov-row', props: { datas: { containerMode: 'page', targetCanvasId: 'canvas-x', targetPageName: 'page_2' } }, style: { left: '340px', top: '20px', width: '200px', height: '150px' }, children: [{ ...child, id: 'in-row', targetSectionId: 'row' }] })
  })
  await page.waitForSelector('[data-component-id="row"] .page-placeholder')
  assert.deepEqual(await offsetInSection(page, '[data-component-id="in-card"]'), { section: 'card', x: 10, y: 15 })
  assert.equal(await page.locator('[data-component-id="row"] .page-placeholder').innerText(), 'page_2(page_2)')
  assert.equal(await page.locator('[data-component-id="row"] iframe').count(), 0)
  assert.equal(await page.locator('[data-component-id="in-row"]').count(), 0)

  await page.evaluate(() => window.store().addComponent({ id: 'box', type: 'ov-fieldset', props: { datas: {} }, style: { left: '20px', top: '240px', width: '200px', height: '120px' } }))
  await page.waitForSelector('[data-section-id="box"]')
  const look = (id) => page.evaluate((sectionId) => {
    const section = document.querySelector(`[data-section-id="${sectionId}"]`)
    const hint = getComputedStyle(section, '::before')
    return { hint: hint.display === 'none' ? 'none' : hint.content, background: getComputedStyle(section).backgroundColor }
  }, id)
  assert.equal((await look('box')).hint, '"将组件拖拽到此处"')
  assert.equal((await look('card')).hint, 'none')
  await page.evaluate(() => document.querySelector('[data-section-id="box"]').classList.add('drag-hover'))
  await waitFor(async () => (await look('box')).background === 'rgb(209, 237, 196)', { what: 'the dragged-over section colour' })
  assert.equal((await look('box')).hint, 'none')
  await page.close()
})

test('on the design canvas a palette item over a page-mode row inside a card is refused: the card is not offered', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => {
    const row = { id: 'inner-row', type: 'ov-row', props: { datas: { containerMode: 'page', targetPageName: 'page_2' } }, style: { left: '10px', top: '10px', width: '150px', height: '100px' }, targetSectionId: 'card' }
    window.store().addComponent({ id: 'card', type: 'ov-card', props: { datas: { showHeader: false, content: '', bodyStyle: { padding: '0px' } } }, style: { left: '20px', top: '20px', width: '300px', height: '200px' }, children: [row] })
  })
  await page.waitForSelector('[data-component-id="inner-row"] .page-placeholder')
  const over = (selector) => page.evaluate((found) => {
    const r = document.querySelector(found).getBoundingClientRect()
    const [x, y] = [r.left + r.width / 2, r.top + r.height / 2]
    window.store().setDraggingState(true)
    const transfer = new DataTransfer()
    transfer.effectAllowed = 'copy'
    const event = new DragEvent('dragover', { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: transfer })
    document.elementFromPoint(x, y).dispatchEvent(event)
    return transfer.dropEffect
  }, selector)
  const marks = () => page.evaluate(() => ({
    cardSection: document.querySelector('[data-section-id="card"]').classList.contains('drag-hover'),
    card: document.querySelector('[data-component-id="card"]').classList.contains('drag-over-container'),
    row: document.querySelector('[data-component-id="inner-row"]').classList.contains('drag-over-rejected')
  }))
  assert.equal(await over('[data-component-id="inner-row"]'), 'none')
  await nextFrames(page)
  assert.deepEqual(await marks(), { cardSection: false, card: false, row: true })
  await page.close()
})
