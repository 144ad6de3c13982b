import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { waitFor } from '../support/ports.js'

const suite = browserSuite({ editor: distDir })

// The host's bridge with an in-memory disk of folders and files: it records
// the development commands, and its folder chooser answers `window.chosenFolder`.
function fakeHost() {
  window.devCalls = []
  window.chosenFolder = null
  const folders = new Set()
  const files = new Map()
  const parentOf = (path) => path.slice(0, path.lastIndexOf('/'))
  window.__ORVANE_INTERNALS__ = {
    async invoke(cmd, args) {
      if (cmd === 'plugin:event|listen') return 1
      window.devCalls.push({ cmd, args })
      switch (cmd) {
        case 'plugin:path|resolve_directory': return args.directory === 14 ? '/home/tester/.local/share/com.orvane.app' : '/home/tester'
        case 'select_folder_dialog': return window.chosenFolder
        case 'check_file_exists': return folders.has(args.filePath) || files.has(args.filePath)
        case 'create_directory': folders.add(args.dirPath); return null
        case 'write_text_file': folders.add(parentOf(args.filePath)); files.set(args.filePath, args.content); return null
        default: return null
      }
    },
    transformCallback: () => 1,
    unregisterCallback: () => {}
  }
}

const FOLDER = '/home/tester/组件开发'
const dialog = (page) => page.locator('.external-dev-dialog')
const toast = (page, text) => page.locator('.el-message', { hasText: text }).first().waitFor()
// the arguments as the host receives them, in the bridge's JSON form
const callsOf = (page, cmd) => page.evaluate((name) => window.devCalls.filter((c) => c.cmd === name).map((c) => JSON.parse(JSON.stringify(c.args))), cmd)

test('from the editor: the development folder is chosen and saved, the sample is created once without asking and then only on consent, and the folder opens', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: fakeHost })
  await page.locator('.left-panel button', { hasText: '管理自定义组件' }).click()
  await page.waitForSelector('.component-manager .manager-header')

  await page.locator('.manager-header button', { hasText: '外部开发设置' }).click()
  await dialog(page).waitFor({ state: 'visible' })
  assert.equal(await dialog(page).locator('.el-dialog__title').innerText(), '外部开发设置')
  await page.evaluate((folder) => { window.chosenFolder = folder }, FOLDER)
  await dialog(page).locator('button', { hasText: '选择' }).click()
  await toast(page, '目录已选择')
  assert.equal(await dialog(page).locator('.dev-directory input').inputValue(), FOLDER)
  assert.deepEqual(await callsOf(page, 'select_folder_dialog'), [{ title: '选择组件开发目录' }])
  await dialog(page).locator('button', { hasText: '保存配置' }).click()
  await toast(page, '配置保存成功')
  await dialog(page).waitFor({ state: 'hidden' })
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_dev_config')).devDirectory), FOLDER)

  await page.locator('.manager-header button', { hasText: '外部开发设置' }).click()
  await dialog(page).locator('button', { hasText: '创建示例组件' }).click()
  await toast(page, '示例组件已创建到开发目录中！')
  const written = (await callsOf(page, 'write_text_file')).map((a) => a.filePath)
  assert.deepEqual(written, ['index.vue', 'editor.vue', 'config.js', 'readme.md', 'icon.svg'].map((f) => `${FOLDER}/ov-sample-component/${f}`))

  await dialog(page).locator('button', { hasText: '创建示例组件' }).click()
  const ask = page.locator('.el-message-box', { hasText: '已有示例组件' })
  await ask.waitFor({ state: 'visible' })
  await ask.locator('button', { hasText: '取消' }).click()
  await ask.waitFor({ state: 'hidden' })
  assert.equal((await callsOf(page, 'write_text_file')).length, 5)
  await dialog(page).locator('button', { hasText: '取消' }).click()
  await dialog(page).waitFor({ state: 'hidden' })

  await page.locator('.manager-header button', { hasText: '打开开发目录' }).click()
  await toast(page, '文件管理器已打开')
  await waitFor(async () => (await callsOf(page, 'open_directory_in_explorer')).length === 1)
  assert.deepEqual(await callsOf(page, 'open_directory_in_explorer'), [{ dirPath: FOLDER }])
  await page.close()
})
