import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { waitFor } from '../support/ports.js'

const suite = browserSuite({ editor: distDir })

// A stand-in for the host's bridge, as the host injects it: it records every
// command, keeps the page's event listeners and can raise a host event. The
// dialogs answer `window.saveDialogAnswer` and `window.openDialogAnswer`, the
// files live in `window.files`; a write fails while `window.saveFails` is set.
function fakeHost() {
  const callbacks = new Map()
  const listeners = new Map()
  let next = 1
  window.hostCalls = []
  window.saveDialogAnswer = null
  window.openDialogAnswer = null
  window.files = {}
  window.saveFails = false
  window.__ORVANE_INTERNALS__ = {
    async invoke(cmd, args) {
      window.hostCalls.push(cmd === 'plugin:event|listen' || cmd === 'plugin:event|unlisten' ? `${cmd} ${args.event}` : cmd)
      if (cmd === 'plugin:event|listen') {
        listeners.set(args.event, args.handler)
        return next++
      }
      if (cmd === 'plugin:event|unlisten') listeners.delete(args.event)
      if (cmd === 'save_project_dialog') return window.saveDialogAnswer
      if (cmd === 'open_project_dialog') return window.openDialogAnswer
      if (cmd === 'save_project_file' || cmd === 'save_project_file_piece') {
        if (window.saveFails) throw '保存文件失败: disk full'
        const whole = cmd === 'save_project_file'
        window.partial = (whole || args.first ? '' : window.partial) + args.content
        if (whole || args.last) window.files[args.filePath] = window.partial
        if (!whole) return 'save-1'
      }
      if (cmd === 'read_project_document') return { document: JSON.parse(window.files[args.filePath]) }
      return null
    },
    transformCallback: (fn) => { callbacks.set(next, fn); return next++ },
    unregisterCallback: (id) => callbacks.delete(id)
  }
  window.hostEmit = (event) => callbacks.get(listeners.get(event))?.({ event, id: 1, payload: null })
  window.hostListens = (event) => listeners.has(event)
}

const CLOSE_EVENT = 'window-close-requested'

async function editorWithUnsavedWork() {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: fakeHost })
  await page.waitForFunction((event) => window.hostListens(event), CLOSE_EVENT)
  await page.evaluate(() => window.store().addComponent({ type: 'ov-button', style: { left: '10px', top: '10px' } }))
  return page
}

const saveBox = (page) => page.locator('.el-message-box', { hasText: '当前项目有未保存的更改，是否保存？' })
const calls = (page) => page.evaluate(() => [...window.hostCalls])
const closeCalls = async (page) => (await calls(page)).filter((c) => c === 'plugin:window|close').length

test('the title bar close asks first; closing the box keeps the window and the guard, "不保存" closes after the guard lets go', async () => {
  const page = await editorWithUnsavedWork()
  await page.locator('.custom-titlebar .close-button').click()
  await saveBox(page).waitFor({ state: 'visible' })
  await page.keyboard.press('Escape')
  await saveBox(page).waitFor({ state: 'hidden' })
  assert.equal(await closeCalls(page), 0)
  assert.equal(await page.evaluate((event) => window.hostListens(event), CLOSE_EVENT), true)

  await page.locator('.custom-titlebar .close-button').click()
  await saveBox(page).locator('button', { hasText: '不保存' }).click()
  await waitFor(async () => (await closeCalls(page)) === 1, { what: 'the window to be closed' })
  const made = await calls(page)
  assert.ok(made.indexOf(`plugin:event|unlisten ${CLOSE_EVENT}`) < made.indexOf('plugin:window|close'), JSON.stringify(made))
  await page.close()
})

test('a close request of the host asks the same; a cancelled or failed save keeps the window open, a save that goes through closes it', async () => {
  const page = await editorWithUnsavedWork()
  const requestClose = async () => {
    await page.evaluate((event) => window.hostEmit(event), CLOSE_EVENT)
    await saveBox(page).waitFor({ state: 'visible' })
    await saveBox(page).locator('button', { hasText: /^\s*保存\s*$/ }).click()
    await saveBox(page).waitFor({ state: 'hidden' })
  }
  // the save dialog cancelled
  await requestClose()
  await waitFor(async () => (await calls(page)).includes('save_project_dialog'), { what: 'the save dialog' })
  assert.equal(await closeCalls(page), 0)

  // the write fails
  await page.evaluate(() => { window.saveDialogAnswer = '/p/demo.ovproject'; window.saveFails = true })
  await requestClose()
  await page.locator('.el-message--error', { hasText: '保存项目失败: 保存文件失败: disk full' }).waitFor()
  assert.equal(await closeCalls(page), 0)
  assert.equal(await page.evaluate(() => window.store().canvasComponents.length), 1)

  await page.evaluate(() => { window.saveFails = false })
  await requestClose()
  await waitFor(async () => (await closeCalls(page)) === 1, { what: 'the window to be closed' })
  assert.ok((await calls(page)).includes('save_project_file'))
  await page.close()
})

test('without unsaved changes the title bar close closes at once', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: fakeHost })
  await page.waitForFunction((event) => window.hostListens(event), CLOSE_EVENT)
  await page.locator('.custom-titlebar .close-button').click()
  await waitFor(async () => (await closeCalls(page)) === 1, { what: 'the window to be closed' })
  assert.equal(await saveBox(page).count(), 0)
  await page.close()
})

test('the title follows 另存为 and 打开, a rename in 设置 at once, and 新建 resets it', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: fakeHost })
  const title = page.locator('.custom-titlebar .titlebar-title')
  const shows = (name) => page.waitForFunction((text) => document.querySelector('.custom-titlebar .titlebar-title').textContent === text,
    `Orvane - 桌面端UI生成工具 - ${name}`)
  const toolbar = (text) => page.locator('.project-commands button', { hasText: text }).click()

  await page.evaluate(() => { window.saveDialogAnswer = '/p/demo.ovproject' })
  await toolbar('另存为')
  await shows('demo')
  assert.equal(await page.evaluate(() => JSON.parse(window.files['/p/demo.ovproject']).projectName), 'demo')

  await toolbar('设置')
  const settings = page.locator('.el-dialog', { hasText: '项目设置' })
  await settings.locator('input').first().fill('新名字')
  await settings.locator('button', { hasText: '确认' }).click()
  await shows('新名字')
  // the settings save the project under its new name
  await page.waitForFunction(() => JSON.parse(window.files['/p/demo.ovproject']).projectName === '新名字')

  await toolbar('新建')
  await page.locator('.el-dialog', { hasText: '新建项目' }).locator('button', { hasText: '确认' }).click()
  await shows('未命名项目')

  // a file without a name of its own is called after itself
  await page.evaluate(() => {
    window.files['/p/plain.ovproject'] = JSON.stringify({ version: '1.0.0', canvasList: [] })
    window.openDialogAnswer = '/p/plain.ovproject'
  })
  await toolbar('打开')
  await shows('plain')
  assert.equal(await title.count(), 1)
  await page.close()
})
