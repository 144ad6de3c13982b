// One message per event, in the program's own words: the account's outcomes
// are told once, and a web API that cannot be reached is a quiet state.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { callWebApi, routeToWebApi, storeSignIn } from '../support/webApi.js'
import { startWebApi } from '../../../../testing/webapi/server.js'

const suite = browserSuite({ editor: distDir })
let api
before(async () => { api = await startWebApi() })
after(async () => { await api?.close() })

const RAW = /Request failed|Network Error|status code|Failed to fetch|Load failed/

const post = (path, body, token) => callWebApi(api, 'POST', path, body, token)

const newName = () => `u${Date.now()}${Math.floor(Math.random() * 1000)}`

async function registerUser() {
  const username = newName()
  await post('/auth/register', { username, email: `${username}@example.org`, password: 'secret123', nickname: '画师' })
  return { username, password: 'secret123' }
}

const toasts = (page) => page.locator('.el-message').allInnerTexts()

// Waits for the toast, then answers every toast the page shows.
async function toldOnce(page, text) {
  await page.locator('.el-message', { hasText: text }).first().waitFor()
  return toasts(page)
}

async function openSignIn(page) {
  await page.locator('.custom-titlebar .login-button').click()
  const dialog = page.locator('.auth-dialog')
  await dialog.waitFor({ state: 'visible' })
  return dialog
}

async function signIn(dialog, { username, password }) {
  await dialog.locator('input[placeholder="用户名或邮箱"]').fill(username)
  await dialog.locator('input[placeholder="请输入密码"]').fill(password)
  await dialog.locator('button.submit-button').click()
}

test('signing in, a wrong password, registering and a profile change are each told once, in the program\'s words', async () => {
  const user = await registerUser()
  const page = await openEditor(suite.browser, suite.urls.editor)
  await routeToWebApi(page, suite.urls.editor, api)
  const dialog = await openSignIn(page)

  await signIn(dialog, { ...user, password: 'wrong-one' })
  assert.deepEqual(await toldOnce(page, '用户名或密码错误'), ['用户名或密码错误'])
  assert.doesNotMatch(await dialog.innerText(), RAW)
  assert.equal(await dialog.locator('.el-alert').count(), 0, 'the toast told the error; the dialog does not tell it again')

  await dialog.locator('button', { hasText: '立即注册' }).click()
  const fresh = newName()
  const register = dialog.locator('.register-form')
  await register.locator('input[placeholder="用户名"]').fill(fresh)
  await register.locator('input[placeholder="邮箱地址"]').fill(`${fresh}@example.org`)
  await register.locator('input[placeholder="设置密码"]').fill('secret123')
  await register.locator('input[placeholder="确认密码"]').fill('secret123')
  await register.locator('.el-checkbox').click()
  await register.locator('button.submit-button').click()
  await dialog.locator('.login-form').waitFor()
  const registered = (await toldOnce(page, '注册成功！')).filter((text) => text.includes('注册成功'))
  assert.deepEqual(registered, ['注册成功！请登录您的账户'])

  await signIn(dialog, user)
  await dialog.waitFor({ state: 'hidden' })
  await page.locator('.custom-titlebar .user-name', { hasText: '画师' }).waitFor()
  assert.deepEqual((await toldOnce(page, '登录成功！')).filter((text) => text.includes('登录成功')), ['登录成功！'])

  await page.locator('.custom-titlebar .user-trigger').click()
  await page.locator('.el-dropdown-menu__item', { hasText: '个人资料' }).click()
  await page.locator('.profile-dialog .profile-actions button', { hasText: '编辑资料' }).click()
  const edit = page.locator('.el-dialog', { hasText: '编辑资料' }).filter({ has: page.locator('input[placeholder="请输入昵称"]') })
  await edit.locator('input[placeholder="请输入昵称"]').fill('新画师')
  await edit.locator('button', { hasText: '保存' }).click()
  await edit.waitFor({ state: 'hidden' })
  assert.deepEqual((await toldOnce(page, '资料更新成功')).filter((text) => text.includes('资料更新')), ['资料更新成功'])
  for (const text of await toasts(page)) assert.doesNotMatch(text, RAW)

  await page.locator('.profile-dialog .el-dialog__headerbtn').click()
  await page.locator('.profile-dialog').waitFor({ state: 'hidden' })
  await page.locator('.custom-titlebar .user-trigger').click()
  await page.locator('.el-dropdown-menu__item', { hasText: '退出登录' }).click()
  await page.locator('.custom-titlebar .login-button').waitFor()
  assert.deepEqual((await toldOnce(page, '已安全退出')).filter((text) => text.includes('已安全')), ['已安全退出'])
  await page.close()
})

test('with the web API unreachable, a stored sign-in starts quietly and the image picker says the library cannot be reached', async () => {
  const user = await registerUser()
  const login = (await post('/auth/login', user)).data
  // the loopback stand-in answers the sign-in once; the program then meets no server
  const page = await openEditor(suite.browser, suite.urls.editor)
  await storeSignIn(page, login)
  await page.reload()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  await page.locator('.custom-titlebar .user-name', { hasText: '画师' }).waitFor()
  assert.deepEqual(await toasts(page), [])

  await page.evaluate(() => window.store().selectComponent('canvas'))
  await page.locator('.canvas-settings .selector-trigger').click()
  await page.locator('.resource-dialog .el-empty', { hasText: '图片库暂时无法连接，请稍后再试' }).waitFor()
  assert.deepEqual(await toasts(page), [])
  assert.doesNotMatch(await page.locator('.resource-dialog').innerText(), RAW)
  await page.close()
})
