// The media and chart components as users meet them in the editor: dragged
// from the palette, drawn on the canvas, edited in the property panel, shown
// in the preview and drawn again from a reopened design.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { openEditor } from '../support/editor.js'
import { distDir } from '../support/paths.js'

const suite = browserSuite({ editor: distDir })

const MEDIA = ['image', 'carousel', 'barchart', 'linechart', 'imagelist']

// Runs in the page: true once every chart canvas under the root holds paint.
function chartsPainted(root) {
  const canvases = [...document.querySelectorAll(`${root} canvas`)]
  return canvases.length === 2 && canvases.every((canvas) => {
    if (!canvas.width) return false
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) return true
    return false
  })
}

const nodesOfType = (page) => page.evaluate(() => window.store().canvasComponents.map((node) => node.type))
const ROOTS = ['.ov-image-container', '.carousel-component', '.bar-chart-container', '.line-chart-container', '.imagelist-component']
const drawn = (page, root) => page.evaluate(([r, roots]) => roots.filter((selector) => document.querySelector(`${r} ${selector}`)).length, [root, ROOTS])

test('the five media components drop from the palette, draw, edit, preview and reopen', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  const errors = []
  page.on('pageerror', (error) => errors.push(error.message))
  // a window large enough to take all five side by side
  await page.setViewportSize({ width: 1900, height: 1300 })
  await page.evaluate(() => window.store().updateCanvasSize({ width: 1100, height: 760 }))
  const spots = [[10, 10], [180, 10], [10, 330], [430, 330], [670, 10]]
  for (const [i, folder] of MEDIA.entries()) {
    const [x, y] = spots[i]
    await page.dragAndDrop(`.palette-item[data-component-name="${folder}"]`, '.canvas-content', { targetPosition: { x, y } })
    await page.waitForFunction((count) => window.store().canvasComponents.length === count, i + 1)
  }
  assert.deepEqual(await nodesOfType(page), MEDIA.map((folder) => `ov-${folder}`))
  await page.waitForFunction(() => !document.querySelector('.canvas-content .component-loading'))
  assert.equal(await drawn(page, '.canvas-content'), 5)
  await page.waitForFunction(chartsPainted, '.canvas-content')
  assert.equal(await page.locator('.canvas-content .imagelist-item img').count(), 3)

  // each one's own editor opens in the property panel
  for (const folder of MEDIA) {
    const id = await page.evaluate((type) => window.store().canvasComponents.find((node) => node.type === type).id, `ov-${folder}`)
    await page.evaluate((nodeId) => window.store().selectComponent(nodeId), id)
    await page.waitForSelector(`.${folder}style`)
  }

  await page.locator('.project-toolbar-right button', { hasText: '预览' }).click()
  const dialog = page.locator('.preview-dialog')
  await dialog.waitFor()
  await page.waitForFunction(() => document.querySelectorAll('.preview-dialog .imagelist-item').length === 3)
  assert.equal(await drawn(page, '.preview-dialog'), 5)
  await page.waitForFunction(chartsPainted, '.preview-dialog')
  await dialog.locator('button', { hasText: '关闭' }).click()
  await dialog.waitFor({ state: 'hidden' })

  // reopened the way a project file is: the saved text put back into a fresh store
  const saved = await page.evaluate(() => {
    const store = window.store()
    const node = store.canvasComponents.find((n) => n.type === 'ov-barchart')
    node.props.datas.title = '重新打开的图表'
    const text = JSON.stringify(store.canvasList)
    store.$reset()
    const list = JSON.parse(text)
    store.canvasList.push(...list)
    store.switchCanvas(list[0].id)
    store.recomputeMaxZIndex()
    return list[0].components.length
  })
  assert.equal(saved, 5)
  await page.waitForFunction(() => document.querySelector('.canvas-content .chart-title')?.textContent === '重新打开的图表')
  assert.equal(await drawn(page, '.canvas-content'), 5)
  await page.waitForFunction(chartsPainted, '.canvas-content')
  assert.deepEqual(errors, [])
  await page.close()
})

// The index of the slide a carousel under `root` shows.
const activeSlide = (page, root) => page.evaluate((r) =>
  [...document.querySelectorAll(`${r} .carousel-component .el-carousel__item`)].findIndex((item) => item.classList.contains('is-active')), root)

test('a carousel stands still on the canvas and plays in the preview', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.dragAndDrop('.palette-item[data-component-name="carousel"]', '.canvas-content', { targetPosition: { x: 20, y: 20 } })
  await page.waitForFunction(() => document.querySelector('.canvas-content .carousel-component .el-carousel__item.is-active'))
  const id = await page.evaluate(() => window.store().canvasComponents[0].id)
  // a short interval, so the preview's carousel moves on soon; the canvas's has run longer still
  await page.evaluate((nodeId) => Object.assign(window.store().findComponentById(window.store().canvasComponents, nodeId).props.datas, { autoplay: true, interval: 300 }), id)
  await page.locator('.project-toolbar-right button', { hasText: '预览' }).click()
  await page.waitForFunction(() => [...document.querySelectorAll('.preview-dialog .el-carousel__item')].findIndex((item) => item.classList.contains('is-active')) >= 2)
  assert.equal(await activeSlide(page, '.canvas-content'), 0)
  await page.close()
})
