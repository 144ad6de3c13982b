import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite, fixturePage } from '../support/browserSuite.js'
import { waitFor } from '../support/ports.js'

const suite = browserSuite({ page: fixturePage('library-controls') })

async function pageWith(folder, datas) {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness)
  await page.evaluate(([f, d]) => window.harness.place(f, d), [folder, datas])
  await page.waitForSelector(`.box-${folder} > *`)
  return page
}
const eventsOf = (page) => page.evaluate(() => window.harness.eventData())
const settled = (page, count) => waitFor(async () => (await eventsOf(page)).length >= count, { what: `${count} events` })

test('the select clear icon sends change, then clear with the value held before', async () => {
  const page = await pageWith('select', { value: '1', clearable: true, placeholder: '请选择', options: [{ label: 'A', value: '1' }, { label: 'B', value: '2' }] })
  await page.hover('.box-select .el-select__wrapper')
  await page.click('.box-select .el-select__clear')
  await settled(page, 2)
  const events = (await eventsOf(page)).filter((event) => event.eventType === 'change' || event.eventType === 'clear')
  assert.deepEqual(events.map((event) => event.eventType), ['change', 'clear'])
  assert.equal(events[0].data.value, null)
  assert.equal(events[1].data.previousValue, '1')
  await page.close()
})

test('a radio pick sends change, then click', async () => {
  const page = await pageWith('radio', { value: '1', options: [{ label: 'A', value: '1' }, { label: 'B', value: '2' }] })
  await page.click('.box-radio .el-radio:nth-of-type(2)')
  await settled(page, 2)
  const events = await eventsOf(page)
  assert.deepEqual(events.map((event) => event.eventType), ['change', 'click'])
  assert.deepEqual([events[0].data.value, events[0].data.previousValue], ['2', '1'])
  await page.close()
})

test('the slider sends change on release, not while dragging', async () => {
  const page = await pageWith('slider', { value: 10, min: 0, max: 100, step: 1, showTooltip: false })
  const handle = await page.$('.box-slider .el-slider__button')
  const box = await handle.boundingBox()
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  await page.mouse.down()
  await page.mouse.move(box.x + 120, box.y + box.height / 2, { steps: 8 })
  assert.deepEqual(await page.evaluate(() => window.harness.events()), [])
  await page.mouse.up()
  await settled(page, 1)
  const events = await eventsOf(page)
  assert.deepEqual(events.map((event) => event.eventType), ['change'])
  assert.ok(events[0].data.value > 10)
  await page.close()
})

test('Enter in the input sends keyDown, keyUp, then submit with the text', async () => {
  const page = await pageWith('input', { value: 'abc', type: 'text' })
  await page.focus('.box-input input')
  await page.evaluate(() => window.harness.forget())
  await page.keyboard.press('Enter')
  await settled(page, 3)
  const events = await eventsOf(page)
  assert.deepEqual(events.map((event) => event.eventType), ['keyDown', 'keyUp', 'submit'])
  assert.equal(events[2].data.value, 'abc')
  await page.close()
})

test('the time picker clear icon sends timeChange without a value, then clear', async () => {
  const page = await pageWith('timepicker', { defaultValue: '09:30:00', clearable: true, isRange: false })
  await page.hover('.box-timepicker .el-input__wrapper')
  await page.click('.box-timepicker .clear-icon')
  await settled(page, 2)
  const events = await eventsOf(page)
  assert.deepEqual(events.map((event) => event.eventType), ['timeChange', 'clear'])
  assert.deepEqual([events[0].data.value, events[0].data.timestamp], ['', ''])
  await page.close()
})

test('a colour preset is chosen and closes the dialog; clearing gives the empty text', async () => {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness)
  assert.equal((await page.textContent('.colour-box .color-text')).trim(), '点击选择')
  await page.click('.colour-box .color-field')
  await page.click('.preset-swatch[data-value="#1890ff"]')
  await waitFor(async () => (await page.evaluate(() => window.harness.colour())) === '#1890ff', { what: 'the preset' })
  await page.waitForSelector('.el-dialog', { state: 'hidden' })
  assert.equal((await page.textContent('.colour-box .color-text')).trim(), '#1890ff')
  await page.click('.colour-box .color-field')
  await page.click('.preset-swatch[data-value=""]')
  await waitFor(async () => (await page.evaluate(() => window.harness.colour())) === '', { what: 'the cleared colour' })
  await page.close()
})

const libraryConfig = async (folder) => (await import(`../../../src/components/library/basic/${folder}/config.js`)).default

for (const folder of ['barchart', 'linechart']) {
  test(`the ${folder} draws on its canvas and exports PNG and JPEG pictures of it`, async () => {
    const { setStyle } = await libraryConfig(folder)
    const page = await suite.browser.newPage()
    await page.goto(suite.urls.page + '/')
    await page.waitForFunction(() => window.harness)
    await page.evaluate(([f, d]) => window.harness.place(f, d, 240), [folder, { ...structuredClone(setStyle), enableAnimation: false }])
    const id = `ov-${folder}-0`
    // a drawn chart has coloured pixels; an empty canvas is all transparent
    await page.waitForFunction((canvasId) => {
      const canvas = document.getElementById(canvasId)
      if (!canvas?.width) return false
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) return true
      return false
    }, id)
    const pictures = await page.evaluate((name) => {
      const chart = window.OrvaneAPI.getComponent(name)
      return [chart.exportChart(), chart.exportChart('jpeg'), chart.exportChart('jpg')].map((url) => url.slice(0, 30))
    }, id)
    assert.match(pictures[0], /^data:image\/png;base64,iVBOR/)
    assert.match(pictures[1], /^data:image\/jpeg;base64,\/9j\//)
    assert.match(pictures[2], /^data:image\/jpeg;base64,\/9j\//)
    await page.close()
  })
}

test('a long press on an image list item enters delete mode; its click neither selects nor leaves it', async () => {
  const { setStyle } = await libraryConfig('imagelist')
  const page = await pageWith('imagelist', { ...structuredClone(setStyle), selectable: true })
  await page.evaluate(() => { document.querySelector('.box-imagelist').style.height = '320px' })
  const item = await page.$('.box-imagelist .imagelist-item')
  const box = await item.boundingBox()
  await page.mouse.move(box.x + 40, box.y + 40)
  await page.mouse.down()
  await page.waitForSelector('.box-imagelist .delete-btn')
  await page.mouse.up()
  assert.equal(await page.locator('.box-imagelist .delete-btn').count(), 3)
  assert.equal(await page.evaluate(() => window.OrvaneAPI.getComponent('ov-imagelist-0').isInDeleteMode()), true)
  await page.click('.box-imagelist .delete-complete-btn')
  await page.waitForSelector('.box-imagelist .delete-btn', { state: 'detached' })
  assert.deepEqual(await page.evaluate(() => window.OrvaneAPI.getComponent('ov-imagelist-0').getSelectedItems()), [])
  assert.deepEqual(await eventsOf(page), [])
  await page.close()
})
