import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import zlib from 'node:zlib'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { routeToWebApi, storeSignIn } from '../support/webApi.js'
import { startWebApi } from '../../../../testing/webapi/server.js'

const suite = browserSuite({ editor: distDir })
let api
before(async () => {
  api = await startWebApi()
})
after(async () => {
  await api?.close()
})

// A 2 x 2 PNG, enough for the library to read its size.
function tinyPng() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
    return c >>> 0
  })
  const crc = (bytes) => {
    let c = 0xffffffff
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8)
    return (c ^ 0xffffffff) >>> 0
  }
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data])
    const length = Buffer.alloc(4)
    length.writeUInt32BE(data.length)
    const sum = Buffer.alloc(4)
    sum.writeUInt32BE(crc(body))
    return Buffer.concat([length, body, sum])
  }
  const header = Buffer.alloc(13)
  header.writeUInt32BE(2, 0)
  header.writeUInt32BE(2, 4)
  header[8] = 8
  header[9] = 2
  const rows = Buffer.from([0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0])
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))
  ])
}

async function signIn() {
  const name = `u${Date.now()}${Math.floor(Math.random() * 1000)}`
  const post = (path, body) => fetch(api.apiBase + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json())
  await post('/auth/register', { username: name, email: `${name}@example.org`, password: 'secret-123' })
  return (await post('/auth/login', { username: name, password: 'secret-123' })).data
}

// The editor with the web API's requests sent to the loopback stand-in and,
// when given, a sign-in stored as the program keeps it; the canvas selected.
// The browser profile outlives each page, so the editor starts again once the
// sign-in is stored: started before, it would hold an earlier test's user.
async function openSettings(login) {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await routeToWebApi(page, suite.urls.editor, api)
  if (login) {
    await storeSignIn(page, login)
    await page.reload()
    await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
    await page.waitForSelector('.palette-item')
  }
  await page.evaluate(() => window.store().selectComponent('canvas'))
  await page.waitForSelector('.canvas-settings', { state: 'visible' })
  return page
}

// Uploads a small image through the canvas background's picker and waits
// until the canvas holds the choice.
async function uploadCanvasBackground(page) {
  await page.locator('.canvas-settings .selector-trigger').click()
  await page.waitForSelector('.resource-dialog', { state: 'visible' })
  const chooser = page.waitForEvent('filechooser')
  await page.locator('.resource-dialog button', { hasText: '上传' }).click()
  await (await chooser).setFiles({ name: 'dot.png', mimeType: 'image/png', buffer: tinyPng() })
  await page.waitForFunction(() => window.store().currentCanvas.canvasStyle.backgroundImage)
}

test('a service added through the dialog is a hidden node listed in the services tab', async () => {
  const page = await openSettings()
  await page.locator('.right-panel .el-tabs__item', { hasText: '服务' }).click()
  await page.locator('.service-list-header button').click()
  await page.waitForSelector('.service-component-dialog .service-item[data-service="message"]')
  await page.locator('.service-item[data-service="message"] .service-add').click()
  await page.waitForSelector('.service-component-dialog', { state: 'hidden' })
  const node = await page.evaluate(() => {
    const s = window.store()
    const [first] = s.canvasComponents
    return { id: first.id, component: first.component, selected: s.selectedComponentId === first.id, style: first.style }
  })
  assert.match(node.id, /^service-message-\d+$/)
  assert.equal(node.component, 'message')
  assert.equal(node.selected, true)
  const wrapper = page.locator(`.rendered-component[data-component-id="${node.id}"]`)
  assert.equal(await wrapper.evaluate((el) => getComputedStyle(el).display), 'none')
  await page.locator('.right-panel .el-tabs__item', { hasText: '服务' }).click()
  const card = page.locator(`.service-card[data-service-id="${node.id}"]`)
  assert.equal(await card.locator('.service-card-name').innerText(), '消息提示服务')
  assert.match(await card.getAttribute('class'), /selected/)
  await page.close()
})

test('the canvas settings restyle the canvas and store the window look', async () => {
  const page = await openSettings()
  const settings = page.locator('.canvas-settings')
  const numberField = (name) => settings.locator(`[data-field="${name}"] input`)
  await numberField('borderWidth').fill('3')
  await numberField('borderWidth').press('Enter')
  await numberField('borderRadius').fill('8')
  await numberField('borderRadius').press('Enter')
  await numberField('width').fill('720')
  await numberField('width').press('Enter')
  await page.waitForFunction(() => window.store().canvasSize.width === 720)
  const look = await page.evaluate(() => {
    const el = document.querySelector('.canvas-content')
    return { shadow: el.style.boxShadow, radius: el.style.borderRadius, stored: { ...window.store().currentCanvas.canvasStyle } }
  })
  assert.equal(look.shadow, 'rgb(204, 204, 204) 0px 0px 0px 3px inset')
  assert.equal(look.radius, '8px')
  assert.equal(look.stored.borderWidth, 3)
  assert.equal(look.stored.borderRadius, 8)
  const width = await page.locator('.canvas-content').evaluate((el) => el.getBoundingClientRect().width)
  assert.equal(Math.round(width), 720)
  await page.close()
})

test('an image uploaded through the picker is chosen as the canvas background, privately', async () => {
  const login = await signIn()
  const page = await openSettings(login)
  await uploadCanvasBackground(page)
  const chosen = await page.evaluate(() => window.store().currentCanvas.canvasStyle.backgroundImage)
  const listed = await fetch(`${api.apiBase}/images?user_id=${login.user.id}`, { headers: { Authorization: `Bearer ${login.access_token}` } }).then((r) => r.json())
  const [image] = listed.data.images
  assert.equal(chosen, image.url)
  assert.equal(image.visibility, 'private')
  assert.equal(image.title, 'dot')
  assert.equal(await page.locator('.canvas-content').evaluate((el) => el.style.backgroundImage), `url("${image.url}")`)
  assert.equal(await page.locator('.canvas-settings .trigger-image').getAttribute('src'), image.url)
  assert.match(await page.locator('.canvas-settings .success-line').innerText(), /资源选择成功/)
  await page.close()
})

test("the title bar's logo field names the library image it holds with its pixel and file size", async () => {
  const login = await signIn()
  const page = await openSettings(login)
  await page.evaluate(() => {
    const s = window.store()
    s.addComponent({ id: 'bar', type: 'ov-title-bar', props: { datas: { showLogo: true, logoSrc: '' } }, style: {} })
    s.selectComponent('bar')
  })
  const field = page.locator('.right-panel .resource-editor')
  await field.locator('.selector-trigger').click()
  await page.waitForSelector('.resource-dialog', { state: 'visible' })
  const chooser = page.waitForEvent('filechooser')
  await page.locator('.resource-dialog button', { hasText: '上传' }).click()
  const png = tinyPng()
  await (await chooser).setFiles({ name: 'dot.png', mimeType: 'image/png', buffer: png })
  await page.waitForFunction(() => window.store().selectedComponent?.props.datas.logoSrc)
  const expected = `dot尺寸: 2x2大小: ${png.length} B`
  await field.locator('.info-line', { hasText: expected }).waitFor()
  // shown again, the field finds the image in the library by its address
  await page.evaluate(() => window.store().selectComponent('canvas'))
  await page.waitForSelector('.canvas-settings', { state: 'visible' })
  await page.evaluate(() => window.store().selectComponent('bar'))
  await field.locator('.info-line', { hasText: expected }).waitFor()
  await page.close()
})

test('an image uploaded after another window signed in as someone else is still chosen', async () => {
  const page = await openSettings(await signIn())
  // the other window stores its sign-in where this one reads its token
  const other = await signIn()
  await storeSignIn(page, other)
  await uploadCanvasBackground(page)
  const listed = await fetch(`${api.apiBase}/images?user_id=${other.user.id}`, { headers: { Authorization: `Bearer ${other.access_token}` } }).then((r) => r.json())
  assert.equal(await page.evaluate(() => window.store().currentCanvas.canvasStyle.backgroundImage), listed.data.images[0].url)
  await page.waitForSelector('.resource-dialog', { state: 'hidden' })
  await page.close()
})

test('with the web API unreachable, selecting a node whose field holds a library image shows the stored image and a quiet offline note', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  const own = new URL(suite.urls.editor).host
  await page.route((url) => url.host !== own && url.pathname.startsWith('/api/v1/'), (route) => route.abort('connectionrefused'))
  // signed out, as an earlier test may have left a sign-in whose start-up check would fail loudly
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('OrvaneDB')
    open.onerror = () => reject(open.error)
    open.onsuccess = () => {
      const tx = open.result.transaction('storage', 'readwrite')
      for (const key of ['access_token', 'refresh_token', 'user_info']) tx.objectStore('storage').delete(key)
      tx.oncomplete = () => { open.result.close(); resolve() }
    }
  }))
  await page.reload()
  await page.waitForSelector('.palette-item')
  const stored = `${api.apiBase}/uploads/library-logo.png`
  await page.evaluate((logoSrc) => {
    const s = window.store()
    s.addComponent({ id: 'bar', type: 'ov-title-bar', props: { datas: { showLogo: true, logoSrc } }, style: {} })
    s.selectComponent('bar')
  }, stored)
  const field = page.locator('.right-panel .resource-editor')
  await field.locator('.offline-line').waitFor()
  assert.equal(await field.locator('.trigger-image').getAttribute('src'), stored)
  assert.equal(await field.locator('.error-line').count(), 0)
  assert.deepEqual(await page.locator('.el-message').allInnerTexts(), [])
  await page.close()
})

test('a corner radius of 0 set in the canvas settings stays 0 on the canvas', async () => {
  const page = await openSettings()
  const radius = page.locator('.canvas-settings [data-field="borderRadius"] input')
  await radius.fill('0')
  await radius.press('Enter')
  await page.waitForFunction(() => window.store().currentCanvas.canvasStyle.borderRadius === 0)
  assert.equal(await page.locator('.canvas-content').evaluate((el) => el.style.borderRadius), '0px')
  await page.close()
})
