import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite, fixturePage } from '../support/browserSuite.js'
import { waitFor } from '../support/ports.js'

const suite = browserSuite({ page: fixturePage('library-services') })

async function freshPage() {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness)
  return page
}
const eventsOf = async (page, type) => (await page.evaluate(() => window.harness.eventData())).filter((event) => event.eventType === type)
const eventually = (page, type, count) => waitFor(async () => (await eventsOf(page, type)).length >= count, { what: `${count} ${type}` })

test('a file dropped on a child of a target is reported for the target, with its accepted files only', async () => {
  const page = await freshPage()
  await page.evaluate(() => {
    window.harness.target('ov-imagelist-1a2b3c4d', 'width: 240px; height: 120px; margin: 20px; background: #eee')
    window.harness.place('filedrop', {
      supportedComponents: [{ componentId: 'ov-imagelist-1a2b3c4d', componentName: '', componentType: 'imagelist', acceptTypes: ['.PNG', 'image/*'], multiple: true, enabled: true, description: '相册' }]
    })
  })
  await page.waitForFunction(() => window.OV_FileDropService?.getSupportedComponents().length === 1)
  const highlighted = await page.evaluate(() => {
    const transfer = new DataTransfer()
    transfer.items.add(new File(['png'], 'photo.png', { type: 'image/png', lastModified: 1700000000000 }))
    transfer.items.add(new File(['txt'], 'notes.txt', { type: 'text/plain' }))
    transfer.items.add(new File(['gif'], 'anim.GIF', { type: 'image/gif' }))
    const inner = document.querySelector('#ov-imagelist-1a2b3c4d .inner')
    const fire = (type) => inner.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true, clientX: 30, clientY: 40 }))
    fire('dragenter')
    const marked = document.getElementById('ov-imagelist-1a2b3c4d').classList.contains('ov-file-drag-over')
    fire('drop')
    return marked && !document.getElementById('ov-imagelist-1a2b3c4d').classList.contains('ov-file-drag-over')
  })
  assert.equal(highlighted, true)
  await eventually(page, 'FILE_DROP_EVENT', 1)
  const [drop] = await eventsOf(page, 'FILE_DROP_EVENT')
  assert.equal(drop.data.componentId, 'ov-imagelist-1a2b3c4d')
  assert.deepEqual(drop.data.position, { x: 30, y: 40 })
  assert.deepEqual(drop.data.files.map((file) => [file.name, file.type, file.extension, file.size]), [
    ['photo.png', 'image/png', '.png', 3],
    ['anim.GIF', 'image/gif', '.GIF', 3]
  ])
  assert.equal(drop.data.componentConfig.description, '相册')
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})

test('the right-click menu opens inside the window at its right edge and reports the choice', async () => {
  const page = await freshPage()
  await page.evaluate(() => {
    window.harness.target('ov-button-1a2b3c4d', 'position: fixed; right: 0; top: 100px; width: 100px; height: 60px; background: #ddd')
    window.harness.place('rightclickmenu', { boundComponents: ['ov-button-1a2b3c4d'] })
  })
  const { width } = page.viewportSize()
  await page.mouse.click(width - 5, 120, { button: 'right' })
  await page.waitForSelector('.rightclick-menu .menu-item')
  const box = await (await page.$('.rightclick-menu')).boundingBox()
  assert.equal(Math.round(box.x + box.width), width - 10)
  assert.equal(Math.round(box.y), 120)
  await page.click('.rightclick-menu .menu-item:nth-child(2)')
  await eventually(page, 'click', 1)
  const [click] = await eventsOf(page, 'click')
  assert.deepEqual(
    [click.data.menuId, click.data.itemId, click.data.itemLabel, click.data.targetComponent, click.data.mousePosition],
    ['右键菜单', 'edit', '编辑', { id: 'ov-button-1a2b3c4d', name: '', type: 'div' }, { x: width - 5, y: 120 }]
  )
  await page.waitForSelector('.rightclick-menu', { state: 'detached' })
  await page.close()
})

test('the dialog loads its hash-routed page again on every opening', async () => {
  const page = await freshPage()
  const id = await page.evaluate(() => window.harness.place('dialog', { targetPageName: 'Page_2' }))
  const open = () => page.evaluate((service) => window.OrvaneAPI.getComponent(service).show({ title: '详情' }), id)
  await open()
  await eventually(page, 'pageLoaded', 1)
  await page.evaluate((service) => window.OrvaneAPI.getComponent(service).hide(), id)
  await page.waitForSelector('iframe.page-iframe', { state: 'detached' })
  await open()
  await eventually(page, 'pageLoaded', 2)
  const loads = await eventsOf(page, 'pageLoaded')
  for (const load of loads) {
    assert.equal(load.data.pageUrl, `${suite.urls.page}/#/page_2`)
    assert.equal(load.data.dialogTitle, '详情')
  }
  await page.close()
})

test('a confirm command shows a box, sends confirm with its id, then answers with the plain outcome', async () => {
  const page = await freshPage()
  const id = await page.evaluate(() => window.harness.place('messagebox'))
  await page.evaluate((service) => window.harness.command(service, 'confirm', {
    title: '删除', content: '<b>确定删除？</b>', options: { confirmId: 'c-42', customData: { row: 3 } }
  }), id)
  await page.waitForSelector('.el-message-box')
  assert.equal(await page.textContent('.el-message-box__message'), '<b>确定删除？</b>')
  await page.click('.el-message-box__btns .el-button--primary')
  await eventually(page, 'response', 1)
  const all = (await page.evaluate(() => window.harness.eventData())).map((event) => event.eventType)
  assert.deepEqual(all, ['confirm', 'response'])
  const [confirm] = await eventsOf(page, 'confirm')
  assert.deepEqual(
    [confirm.data.confirmId, confirm.data.customData, confirm.data.eventType, confirm.data.result],
    ['c-42', { row: 3 }, 'confirmed', { confirmed: true, action: 'confirm' }]
  )
  const [response] = await eventsOf(page, 'response')
  assert.deepEqual(response.data.result, { confirmed: true, action: 'confirm' })
  await page.close()
})
