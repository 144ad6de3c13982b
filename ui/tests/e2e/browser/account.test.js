import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { callWebApi, routeToWebApi } from '../support/webApi.js'
import { startWebApi } from '../../../../testing/webapi/server.js'

const suite = browserSuite({ editor: distDir })
let api
before(async () => { api = await startWebApi() })
after(async () => { await api?.close() })

const post = (path, body, token) => callWebApi(api, 'POST', path, body, token)

async function registerUser() {
  const username = `u${Date.now()}${Math.floor(Math.random() * 1000)}`
  await post('/auth/register', { username, email: `${username}@example.org`, password: 'secret123', nickname: '画师' })
  return { username, password: 'secret123' }
}

// The editor with the web API's requests sent to the loopback stand-in.
async function openEditorOnApi() {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await routeToWebApi(page, suite.urls.editor, api)
  return page
}

test('signing in through the title bar shows the user, lasts across a reload, and signs out from the menu', async () => {
  const user = await registerUser()
  const page = await openEditorOnApi()
  await page.locator('.custom-titlebar .login-button').click()
  const dialog = page.locator('.auth-dialog')
  await dialog.waitFor({ state: 'visible' })
  assert.match(await dialog.locator('.el-dialog__title').innerText(), /欢迎回来/)
  await dialog.locator('input[placeholder="用户名或邮箱"]').fill(user.username)
  await dialog.locator('input[placeholder="请输入密码"]').fill(user.password)
  await dialog.locator('.el-checkbox', { hasText: '记住我' }).click()
  await dialog.locator('button.submit-button').click()
  await page.locator('.custom-titlebar .user-name', { hasText: '画师' }).waitFor()
  await dialog.waitFor({ state: 'hidden' })
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane_saved_credentials')), JSON.stringify({ username: user.username }))

  await page.reload()
  await page.locator('.custom-titlebar .user-name', { hasText: '画师' }).waitFor()

  await page.locator('.custom-titlebar .user-trigger').click()
  await page.locator('.el-dropdown-menu__item', { hasText: '个人资料' }).click()
  await page.locator('.profile-dialog .user-profile', { hasText: user.username }).waitFor()
  await page.locator('.profile-dialog .el-dialog__headerbtn').click()
  await page.locator('.custom-titlebar .user-trigger').click()
  await page.locator('.el-dropdown-menu__item', { hasText: '退出登录' }).click()
  await page.locator('.custom-titlebar .login-button').waitFor()
  await page.close()
})

// Earlier popups stay in the document once closed: answer the one that asks this question.
const confirmPopup = (page, question) =>
  page.locator('.el-popconfirm:visible', { hasText: question }).locator('button', { hasText: '确定' }).click()

test('the picker opens the resource manager and the cache manager, and each leads back to the editor', async () => {
  const page = await openEditorOnApi()
  await page.evaluate(() => window.store().selectComponent('canvas'))
  await page.locator('.canvas-settings .selector-trigger').click()
  await page.waitForSelector('.resource-dialog', { state: 'visible' })
  await page.locator('.resource-dialog button', { hasText: '图片管理' }).click()
  await page.waitForSelector('.resource-manager .manager-toolbar')
  assert.match(await page.locator('.custom-titlebar .titlebar-title').innerText(), /资源管理器/)
  await page.locator('.manager-toolbar button', { hasText: '返回' }).click()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')

  // two images cached for export, stored as the cache keeps them; the editor reads them at start
  await page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open('OrvaneImageCache', 1)
      request.onupgradeneeded = () => request.result.createObjectStore('images', { keyPath: 'id' })
      request.onsuccess = () => resolve(request.result)
      request.onerror = () => reject(request.error)
    })
    const tx = db.transaction('images', 'readwrite')
    for (const [seq, id] of ['one', 'two'].entries()) {
      const entry = { id, url: `http://127.0.0.1/${id}.png`, filename: `${id}.png`, data: 'AA==', size: 1536, mimeType: 'image/png', created_at: Date.now(), accessed_at: Date.now() + seq }
      tx.objectStore('images').put({ id, seq, entry })
    }
    await new Promise((resolve) => { tx.oncomplete = resolve })
    db.close()
  })
  await page.reload()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  await page.evaluate(() => window.store().selectComponent('canvas'))
  await page.locator('.canvas-settings .selector-trigger').click()
  await page.waitForSelector('.resource-dialog', { state: 'visible' })
  await page.locator('.resource-dialog button', { hasText: '缓存管理' }).click()
  await page.waitForSelector('.image-cache-manager .cache-header')
  const rows = page.locator('.cache-table .el-table__body tr')
  await page.waitForFunction(() => document.querySelectorAll('.cache-table .el-table__body tr').length === 2)
  assert.match(await rows.first().innerText(), /two\.png[\s\S]*1\.5 KB/)
  await page.locator('.cache-header button', { hasText: '清理过期缓存' }).click()
  await page.locator('.el-message', { hasText: '没有需要清理的缓存' }).waitFor()

  await rows.first().locator('button', { hasText: '删除' }).click()
  await confirmPopup(page, '确定要删除这个缓存吗？')
  await page.locator('.el-message', { hasText: '删除缓存成功' }).waitFor()
  await page.waitForFunction(() => document.querySelectorAll('.cache-table .el-table__body tr').length === 1)

  await page.locator('.cache-header button', { hasText: '清空缓存' }).click()
  await confirmPopup(page, '确定要清空所有图片缓存吗？')
  await page.locator('.el-message', { hasText: '清空了所有缓存，共 1 个图片' }).waitFor()
  await page.locator('.image-cache-manager .el-empty', { hasText: '暂无缓存图片' }).waitFor()

  await page.locator('.cache-heading button', { hasText: '返回主界面' }).click()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  await page.close()
})
