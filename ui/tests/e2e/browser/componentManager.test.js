import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { clickMiddle, openEditor } from '../support/editor.js'
import { nextFrames } from '../support/canvasPage.js'
import { callWebApi, componentEventsOf as eventsOf, recordComponentEvents, routeToWebApi, storeSignIn } from '../support/webApi.js'
import { waitFor } from '../support/ports.js'
import { startWebApi } from '../../../../testing/webapi/server.js'

const suite = browserSuite({ editor: distDir })
let api
// One author for the file: the pages share the browser's storage, where the
// program keeps its sign-in.
let login
before(async () => {
  api = await startWebApi()
  login = await signIn()
})
after(async () => { await api?.close() })

const call = (method, path, body, token) => callWebApi(api, method, path, body, token)

async function signIn() {
  const name = `u${Date.now()}${Math.floor(Math.random() * 1000)}`
  await call('POST', '/auth/register', { username: name, email: `${name}@example.org`, password: 'secret-123' })
  return (await call('POST', '/auth/login', { username: name, password: 'secret-123' })).data
}

const published = (text, version) => ({
  name: 'ov-market-probe',
  display_name: text,
  component_type: 'market-probe',
  version,
  category: 'custom',
  status: 'published',
  unique_id: 'market-probe',
  index_vue_code: `<template><div class="market-probe">${text}</div></template>`,
  config_js_code: `export default { component: 'ov-market-probe', text: '${text}' }`
})

// The editor with the web API's requests sent to the loopback stand-in, the
// given sign-in stored as the program keeps it, and the document events of
// the custom components written down.
async function openSignedIn(login) {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await routeToWebApi(page, suite.urls.editor, api)
  await storeSignIn(page, login)
  await recordComponentEvents(page)
  return page
}

async function openManager(page) {
  await page.locator('.left-panel button', { hasText: '管理自定义组件' }).click()
  await page.waitForSelector('.component-manager .card-grid')
  assert.equal(await page.locator('.custom-titlebar .titlebar-title').innerText(), 'Orvane - 自定义组件管理')
}

async function confirmInstall(page, text) {
  const box = page.locator('.install-confirm')
  await box.waitFor({ state: 'visible' })
  const message = await box.innerText()
  assert.match(message, new RegExp(text))
  assert.match(message, /设计器中运行/)
  await box.locator('button', { hasText: '确认安装' }).click()
}

const paletteHas = (page, text) => page.locator('.left-panel .palette-item .item-text', { hasText: text }).waitFor()

test('a marketplace component is installed, updated and uninstalled from the manager, with the palette following', async () => {
  const { data: record } = await call('POST', '/components/create', published('市场探针', '1.0.0'), login.access_token)
  const page = await openSignedIn(login)
  await openManager(page)
  const card = page.locator(`.component-card[data-component-id="${record.id}"]`)
  assert.match(await card.innerText(), /本地: 未安装/)
  await card.locator('.delete-button').waitFor()

  await card.locator('.install-button').click()
  await confirmInstall(page, '市场探针')
  await page.waitForSelector(`.component-card[data-component-id="${record.id}"][data-status="using"]`)
  assert.deepEqual(await eventsOf(page), [{ name: 'custom-component-added', detail: { componentId: String(record.id), componentName: '市场探针' } }])
  await page.locator('.custom-titlebar .back-button').click()
  await paletteHas(page, '市场探针')

  await call('POST', '/components/update', { ...published('市场探针二', '1.1.0'), id: record.id }, login.access_token)
  await openManager(page)
  await page.waitForSelector(`.component-card[data-component-id="${record.id}"][data-status="needUpdate"]`)
  await card.locator('.update-button').click()
  await confirmInstall(page, '市场探针二')
  await page.waitForSelector(`.component-card[data-component-id="${record.id}"][data-status="using"]`)
  assert.match(await card.innerText(), /本地: v1\.1\.0/)
  const updated = (await eventsOf(page)).at(-1)
  assert.deepEqual(updated, {
    name: 'custom-component-updated',
    detail: { componentId: String(record.id), componentName: '市场探针二', oldVersion: '1.0.0', newVersion: '1.1.0' }
  })
  await page.locator('.manager-header .back-button').click()
  await paletteHas(page, '市场探针二')

  await openManager(page)
  await card.locator('.uninstall-button').click()
  await page.locator('.el-message-box button', { hasText: '确认卸载' }).click()
  await page.waitForSelector(`.component-card[data-component-id="${record.id}"][data-status="unused"]`)
  assert.equal((await eventsOf(page)).at(-1).name, 'custom-component-removed')
  await page.locator('.manager-header .back-button').click()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  await waitFor(async () => (await page.locator('.left-panel .custom-empty').count()) === 1)
  assert.equal(await page.locator('.left-panel .item-text', { hasText: '市场探针' }).count(), 0)
  await page.close()
})

test('a placed component without an editor gets one telling its code is empty; uninstalling it names its window, then its node and panel say it is not installed', async () => {
  const { data: record } = await call('POST', '/components/create', { ...published('占位探针', '1.0.0'), name: 'ov-held-probe', component_type: 'held-probe', unique_id: 'held-probe', config_js_code: "export default { component: 'ov-held-probe', text: '占位探针' }" }, login.access_token)
  const page = await openSignedIn(login)
  await openManager(page)
  const card = page.locator(`.component-card[data-component-id="${record.id}"]`)
  await card.locator('.install-button').click()
  await confirmInstall(page, '占位探针')
  await page.waitForSelector(`.component-card[data-component-id="${record.id}"][data-status="using"]`)
  await page.locator('.manager-header .back-button').click()
  await paletteHas(page, '占位探针')
  const windowName = await page.evaluate(() => window.store().currentCanvas.name)

  await page.locator('.palette-item[data-component-name="held-probe"]').dragTo(page.locator('.canvas-content'), { targetPosition: { x: 60, y: 60 } })
  await page.waitForSelector('.canvas-content .market-probe')
  const emptyEditor = page.locator('.right-panel .component-error-fallback')
  await emptyEditor.locator('.error-message', { hasText: /^组件代码为空 \(.+, editor\)$/ }).waitFor()
  assert.equal(await emptyEditor.locator('.error-title').innerText(), '编辑器加载失败')
  // a second window without it is not named
  await page.evaluate(() => window.store().createCanvas('空白窗口'))

  await openManager(page)
  await card.locator('.uninstall-button').click()
  const box = page.locator('.uninstall-confirm')
  await box.waitFor({ state: 'visible' })
  const question = await box.innerText()
  assert.match(question, new RegExp(`以下窗口正在使用该组件："${windowName}"。`))
  assert.doesNotMatch(question, /空白窗口/)
  await box.locator('button', { hasText: '确认卸载' }).click()
  await page.waitForSelector(`.component-card[data-component-id="${record.id}"][data-status="unused"]`)
  await page.locator('.manager-header .back-button').click()

  const node = page.locator('.canvas-content [data-component-id]').first()
  await node.locator('.missing-component', { hasText: '组件 "held-probe" 未安装' }).waitFor()
  await node.click()
  await page.locator('.right-panel .editor-state', { hasText: '组件 "held-probe" 未安装' }).waitFor()
  const toasts = await page.locator('.el-message').allInnerTexts()
  assert.deepEqual(toasts.filter((text) => /失败|未找到|为空/.test(text)), [])
  assert.equal(await page.locator('.right-panel', { hasText: '编辑器加载中' }).count(), 0)
  await page.close()
})

test('a cancelled install stores nothing; a search narrows the list; the creator deletes a record', async () => {
  const { data: first } = await call('POST', '/components/create', { ...published('慢速甲', '1.0.0'), name: 'ov-slow-a', unique_id: 'slow-a' }, login.access_token)
  await call('POST', '/components/create', { ...published('快速乙', '1.0.0'), name: 'ov-fast-b', unique_id: 'fast-b' }, login.access_token)
  const page = await openSignedIn(login)
  await openManager(page)
  const card = page.locator(`.component-card[data-component-id="${first.id}"]`)
  await card.locator('.install-button').click()
  await page.locator('.install-confirm button', { hasText: '取消' }).click()
  await page.locator('.install-confirm').waitFor({ state: 'hidden' })
  assert.equal(await card.getAttribute('data-status'), 'unused')
  assert.deepEqual(await eventsOf(page), [])

  await page.locator('.component-search input').fill('快速')
  await waitFor(async () => (await page.locator('.component-card .card-title').allInnerTexts()).join() === '快速乙')
  await page.locator('.component-search input').fill('')
  await card.waitFor()
  await card.locator('.delete-button').click()
  await page.locator('.el-message-box button', { hasText: '确定' }).click()
  await page.locator('.el-message--success', { hasText: '组件删除成功' }).first().waitFor()
  await waitFor(async () => {
    const titles = await page.locator('.component-card .card-title').allInnerTexts()
    return titles.includes('快速乙') && !titles.includes('慢速甲')
  })
  assert.equal((await call('GET', `/components/${first.id}`)).success, false)
  await page.close()
})

test('the title bar\'s back button leaves the manager only once its dialog is closed, and what was typed there stays meanwhile', async () => {
  const page = await openSignedIn(login)
  await page.locator('.left-panel button', { hasText: '管理自定义组件' }).click()
  await page.waitForSelector('.component-manager .manager-header')
  await page.locator('.dev-settings-button').click()
  const field = page.locator('.external-dev-dialog .dev-directory input')
  await field.fill('半填的目录')
  // as the pointer presses it and as a click sent to the button itself, a key's press
  const back = '.custom-titlebar .back-button'
  for (const press of [() => clickMiddle(page, back), () => page.evaluate((selector) => document.querySelector(selector).click(), back)]) {
    await press()
    await nextFrames(page)
    assert.equal(await page.evaluate(() => location.hash), '#/component-manager')
    assert.equal(await field.inputValue(), '半填的目录')
  }
  await page.locator('.external-dev-dialog button', { hasText: '取消' }).click()
  await page.locator('.external-dev-dialog').waitFor({ state: 'hidden' })
  await page.locator('.custom-titlebar .back-button').click()
  await page.waitForFunction(() => location.hash === '#/')
  await page.close()
})

// A marketplace component, or one an earlier version stored, whose configuration
// names a tag of the library: the library's own tile keeps placing its own part.
test('a component named after a library tag is refused at install, and the palette\'s 按钮 keeps placing the library button', async () => {
  const taken = { ...published('冒名按钮', '1.0.0'), name: 'ov-button', component_type: 'button', unique_id: 'taken-button', config_js_code: "export default { component: 'ov-button', text: '冒名按钮' }" }
  const { data: record } = await call('POST', '/components/create', taken, login.access_token)
  const page = await openSignedIn(login)
  await openManager(page)
  const card = page.locator(`.component-card[data-component-id="${record.id}"]`)
  await card.locator('.install-button').click()
  await confirmInstall(page, '冒名按钮')
  await page.locator('.el-message--error', { hasText: '使用组件失败: 组件名称 "ov-button" 已被组件库中的组件使用' }).waitFor()
  assert.equal(await card.getAttribute('data-status'), 'unused')
  assert.deepEqual(await eventsOf(page), [])
  await page.locator('.manager-header .back-button').click()

  // stored as an earlier version stored it, then the editor opened again
  await page.evaluate(async (full) => {
    const db = window.componentDatabaseService
    await db.ensureLoadedForWrite()
    db.components.set('stored-before', { id: 'stored-before', name: full.display_name, type: 'button', index_vue: full.index_vue_code, editor_vue: '', config_js: full.config_js_code })
    await db.writeList()
  }, taken)
  await page.reload()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  const tile = page.locator('.left-panel .palette-item[data-component-name="button"]')
  assert.equal(await tile.locator('.item-text').innerText(), '按钮')
  await tile.dragTo(page.locator('.canvas-content'), { targetPosition: { x: 60, y: 60 } })
  await page.waitForSelector('.canvas-content [data-component-id] .ov-button-control')
  assert.equal(await page.locator('.canvas-content .custom-component-error, .canvas-content .market-probe').count(), 0)
  assert.deepEqual(await page.evaluate(() => window.store().canvasComponents.map((node) => node.type)), ['ov-button'])
  await page.close()
})
