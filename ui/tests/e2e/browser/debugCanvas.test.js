import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { componentEventsOf as eventsOf, recordComponentEvents, routeToWebApi, storeSignIn } from '../support/webApi.js'
import { waitFor } from '../support/ports.js'
import { startWebApi } from '../../../../testing/webapi/server.js'

const suite = browserSuite({ editor: distDir })
const FIXTURE = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures', 'dev-folder')
const DATA_FOLDER = '/home/tester/.local/share/com.orvane.app'
const DEV_FOLDER = `${DATA_FOLDER}/external-components`

let api
let login
before(async () => {
  api = await startWebApi()
  const name = `u${Date.now()}`
  await call('POST', '/auth/register', { username: name, email: `${name}@example.org`, password: 'secret-123' })
  login = (await call('POST', '/auth/login', { username: name, password: 'secret-123' })).data
})
after(async () => { await api?.close() })

function call(method, route, body, token) {
  return fetch(api.apiBase + route, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body)
  }).then((r) => r.json())
}

// The development folder of the fixture as the host's file commands see it,
// under the user's data folder.
function fixtureFiles() {
  const files = {}
  for (const component of fs.readdirSync(FIXTURE)) {
    for (const file of fs.readdirSync(path.join(FIXTURE, component))) {
      files[`${DEV_FOLDER}/${component}/${file}`] = fs.readFileSync(path.join(FIXTURE, component, file), 'utf8')
    }
  }
  return files
}

// A stand-in for the host's bridge holding the development folder in
// `window.devFiles`: the file and folder commands answer from it, any other
// command answers nothing. Files in `window.linkedOut` are links out of their
// folder, refused as the host refuses them when read within it; every read
// is kept in `window.reads`.
function devFolderHost({ files, dataFolder, linkedOut = [] }) {
  window.devFiles = files
  window.linkedOut = linkedOut
  window.reads = []
  const callbacks = new Map()
  let next = 1
  const children = (folder) => [...new Set(Object.keys(window.devFiles)
    .filter((file) => file.startsWith(folder + '/'))
    .map((file) => file.slice(folder.length + 1).split('/')[0]))]
  window.__ORVANE_INTERNALS__ = {
    async invoke(cmd, args) {
      if (cmd === 'plugin:event|listen') return next++
      if (cmd === 'plugin:path|resolve_directory') return dataFolder
      if (cmd === 'read_directory') return children(args.dirPath)
      if (cmd === 'check_file_exists') return Object.hasOwn(window.devFiles, args.filePath) || children(args.filePath).length > 0
      if (cmd === 'read_project_file' || cmd === 'read_binary_file') {
        window.reads.push(args)
        if (args.withinFolder && window.linkedOut.includes(args.filePath)) throw `读取文件失败: 文件的实际位置在所给文件夹之外: ${args.filePath}`
        if (!Object.hasOwn(window.devFiles, args.filePath)) throw `读取文件失败: ${args.filePath}: No such file or directory (os error 2)`
        const text = window.devFiles[args.filePath]
        return cmd === 'read_project_file' ? { content: text } : btoa(text)
      }
      return null
    },
    transformCallback: (fn) => { callbacks.set(next, fn); return next++ },
    unregisterCallback: (id) => callbacks.delete(id)
  }
}

async function openDebugCanvas(linkedOut = []) {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: devFolderHost, setUpArg: { files: fixtureFiles(), dataFolder: DATA_FOLDER, linkedOut } })
  await routeToWebApi(page, suite.urls.editor, api)
  await storeSignIn(page, login)
  await recordComponentEvents(page)
  await page.locator('.left-panel button', { hasText: '管理自定义组件' }).click()
  await page.locator('.manager-header button', { hasText: '调试画布' }).click()
  await page.waitForSelector('.external-dev-canvas-page')
  assert.equal(await page.locator('.custom-titlebar .titlebar-title').innerText(), 'Orvane - 自定义组件调试')
  return page
}

const shownText = (page) => page.locator('.component-frame .probe-button').innerText()
const editFile = (page, file, from, to) =>
  page.evaluate(({ key, from, to }) => { window.devFiles[key] = window.devFiles[key].replace(from, to) }, { key: `${DEV_FOLDER}/ov-probe/${file}`, from, to })

async function upload(page, toast) {
  await page.locator('.control-bar .open-upload').click()
  const dialog = page.locator('.component-upload-dialog')
  await dialog.waitFor({ state: 'visible' })
  assert.equal(await dialog.locator('.upload-name input').inputValue(), 'ov-probe')
  assert.equal(await dialog.locator('.upload-tags input').inputValue(), '探针, 调试')
  await dialog.locator('.upload-submit').click()
  await page.locator('.el-message--success', { hasText: toast }).first().waitFor()
  await dialog.waitFor({ state: 'hidden' })
}

async function backToEditorPalette(page, text) {
  await page.locator('.custom-titlebar .back-button').click()
  await page.waitForSelector('.component-manager')
  await page.locator('.manager-header .back-button').click()
  await page.locator('.left-panel .palette-item .item-text', { hasText: text }).waitFor()
}

test('a development component is refused a library tag, debugged on the canvas, uploaded twice, then installed, updated and uninstalled in the manager', async () => {
  const page = await openDebugCanvas()
  const folder = page.locator('.folder-list .folder-item[data-folder="ov-probe"]')
  await editFile(page, 'config.js', "component: 'ov-probe'", "component: 'ov-button'")
  await folder.click()
  await page.locator('.el-message--error', { hasText: '加载组件失败: 组件名称 "ov-button" 已被组件库中的组件使用' }).waitFor()
  assert.equal(await page.locator('.canvas-empty').count(), 1)

  await editFile(page, 'config.js', "component: 'ov-button'", "component: 'ov-probe'")
  await folder.click()
  await waitFor(async () => (await page.locator('.component-frame .probe-button').count()) === 1, { what: 'the probe on the canvas' })
  assert.equal(await shownText(page), '探针: 初始')
  const frameBox = () => page.locator('.component-frame').evaluate((el) => [el.style.left, el.style.top, el.style.width, el.style.height].join(' '))
  assert.equal(await frameBox(page), '100px 100px 200px 80px')

  await page.locator('.component-frame').click()
  const tab = await page.locator('.component-frame .drag-tab').boundingBox()
  await page.mouse.move(tab.x + 5, tab.y + 5)
  await page.mouse.down()
  await page.mouse.move(tab.x + 1000, tab.y + 5, { steps: 5 })
  await page.mouse.up()
  assert.equal(await frameBox(page), '400px 100px 200px 80px', 'a frame dragged far right stops at the canvas edge')

  await page.locator('.editor-section .probe-text-input input').fill('已编辑')
  await waitFor(async () => (await shownText(page)) === '探针: 已编辑', { what: 'the edit on the canvas' })
  await page.locator('.layout-section .layout-x input').fill('200')
  await page.locator('.layout-section .layout-x input').press('Enter')
  await waitFor(async () => (await frameBox(page)) === '200px 100px 200px 80px', { what: 'the frame moved' })

  await page.locator('.property-panel .auto-refresh-switch').click()
  await editFile(page, 'index.vue', '<span class="probe-prefix">探针</span>', '<span class="probe-prefix">探针二</span>')
  await waitFor(async () => (await shownText(page)) === '探针二: 已编辑', { what: 'the changed file shown with the edit kept', timeout: 15000 })
  assert.equal(await frameBox(page), '200px 100px 200px 80px')

  await upload(page, '组件创建成功！')
  const { data: created } = await call('GET', '/components/unique/probe-under-development')
  assert.equal(created.index_vue_code.includes('探针二'), true)
  assert.deepEqual(await eventsOf(page), [{ name: 'custom-component-added', detail: { componentId: String(created.id), componentName: '探针组件' } }])

  await editFile(page, 'config.js', "text: '探针组件'", "text: '探针组件二'")
  await editFile(page, 'config.js', "version: '1.0.0'", "version: '1.1.0'")
  await waitFor(async () => (await page.locator('.component-info').innerText()).includes('1.1.0'), { what: 'the new configuration', timeout: 15000 })
  assert.equal(await shownText(page), '探针二: 已编辑')
  await upload(page, '组件更新成功！')
  assert.deepEqual((await eventsOf(page)).at(-1), {
    name: 'custom-component-updated',
    detail: { componentId: String(created.id), componentName: '探针组件二', oldVersion: '1.0.0', newVersion: '1.1.0' }
  })
  await backToEditorPalette(page, '探针组件二')

  await page.locator('.left-panel button', { hasText: '管理自定义组件' }).click()
  const card = page.locator(`.component-card[data-component-id="${created.id}"]`)
  await page.waitForSelector(`.component-card[data-component-id="${created.id}"][data-status="using"]`)
  await card.locator('.uninstall-button').click()
  await page.locator('.el-message-box button', { hasText: '确认卸载' }).click()
  await page.waitForSelector(`.component-card[data-component-id="${created.id}"][data-status="unused"]`)
  assert.equal((await eventsOf(page)).at(-1).name, 'custom-component-removed')
  await card.locator('.install-button').click()
  await page.locator('.install-confirm button', { hasText: '确认安装' }).click()
  await page.waitForSelector(`.component-card[data-component-id="${created.id}"][data-status="using"]`)
  assert.equal((await eventsOf(page)).at(-1).name, 'custom-component-added')

  const latest = (await call('GET', `/components/${created.id}`, undefined, login.access_token)).data
  await call('POST', '/components/update', {
    ...latest, id: created.id, display_name: '探针组件三', version: '1.2.0', config_js_code: latest.config_js_code.replace('探针组件二', '探针组件三')
  }, login.access_token)
  await page.locator('.manager-header .back-button').click()
  await page.locator('.left-panel button', { hasText: '管理自定义组件' }).click()
  await page.waitForSelector(`.component-card[data-component-id="${created.id}"][data-status="needUpdate"]`)
  await card.locator('.update-button').click()
  await page.locator('.install-confirm button', { hasText: '确认安装' }).click()
  await page.waitForSelector(`.component-card[data-component-id="${created.id}"][data-status="using"]`)
  assert.deepEqual((await eventsOf(page)).at(-1).detail, { componentId: String(created.id), componentName: '探针组件三', oldVersion: '1.1.0', newVersion: '1.2.0' })
  await page.locator('.manager-header .back-button').click()
  await page.locator('.left-panel .palette-item .item-text', { hasText: '探针组件三' }).waitFor()
  await page.close()
})


test('a file of a component folder that links out of it is refused unread, and the user is told once which file', async () => {
  const linked = `${DEV_FOLDER}/ov-probe/readme.md`
  const page = await openDebugCanvas([linked])
  const text = `组件文件 ${linked} 的实际位置不在组件目录内，已拒绝读取`
  // every message shown, also those that have closed again
  await page.evaluate((wanted) => {
    window.toldTimes = 0
    new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes) if (node.classList?.contains('el-message') && node.textContent.includes(wanted)) window.toldTimes++
    }).observe(document.body, { childList: true, subtree: true })
  }, text)
  await page.locator('.folder-list .folder-item[data-folder="ov-probe"]').click()
  await waitFor(async () => (await page.locator('.component-frame .probe-button').count()) === 1, { what: 'the probe on the canvas' })
  await page.locator('.el-message--error', { hasText: text }).first().waitFor()
  await page.locator('.folder-list .folder-item[data-folder="ov-probe"]').click()
  await waitFor(async () => (await page.evaluate((file) => window.reads.filter((r) => r.filePath === file).length, linked)) >= 2, { what: 'the second load' })
  assert.equal(await page.evaluate(() => window.toldTimes), 1)
  const reads = await page.evaluate(() => window.reads)
  assert.ok(reads.every((r) => r.withinFolder === `${DEV_FOLDER}/ov-probe`), JSON.stringify(reads))
  await page.close()
})
