import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { startWebApi } from '../../../../testing/webapi/server.js'

const suite = browserSuite({ editor: distDir })
let api
before(async () => {
  api = await startWebApi()
  api.publishRelease({ version_number: '9.0.0', version_name: '新春版', description: '更快的画布', release_notes: '<b>不是标记</b>\n第二行', file: Buffer.from('zip') })
})
after(async () => { await api?.close() })

// The editor with the update service's requests sent to the loopback
// stand-in from the first request on, since the first check comes soon after
// start; while the service is unreachable they are refused as offline.
let routed = false
let reachable = true
async function openEditorOnUpdates() {
  if (!routed) {
    routed = true
    const own = new URL(suite.urls.editor).host
    await suite.browser.context.route((url) => url.host !== own && url.pathname.startsWith('/api/v1/'), async (route) => {
      if (!reachable) return route.abort('internetdisconnected')
      const url = new URL(route.request().url())
      const answer = await fetch(api.apiBase + url.pathname.slice('/api/v1'.length) + url.search)
      await route.fulfill({ status: answer.status, headers: { 'content-type': 'application/json', 'access-control-allow-origin': '*' }, body: await answer.text() })
    })
  }
  return openEditor(suite.browser, suite.urls.editor)
}

const toastTexts = (page) => page.locator('.el-message').allInnerTexts()

test('offline, a failed check shows as failed in both indicators and the settings, in its own words, until a check succeeds', async () => {
  reachable = false
  try {
    const page = await openEditorOnUpdates()
    const full = page.locator('.app-update-status')
    await full.locator('.indicator-text', { hasText: '检查更新失败' }).waitFor({ timeout: 60000 })
    assert.match(await page.locator('.custom-titlebar .titlebar-update').getAttribute('class'), /check-failed/)
    assert.doesNotMatch(await page.locator('.custom-titlebar .titlebar-update').getAttribute('class'), /up-to-date/)
    // the periodic check tells nobody
    assert.deepEqual(await toastTexts(page), [])

    await full.locator('.indicator-trigger').click()
    await page.locator('.el-message', { hasText: '检查更新失败: 无法连接更新服务器' }).waitFor()
    assert.deepEqual(await toastTexts(page), ['检查更新失败: 无法连接更新服务器'])

    await page.locator('.custom-titlebar .update-settings-button').click()
    const settings = page.locator('.auto-update-settings').last()
    await settings.waitFor({ state: 'visible' })
    const status = settings.locator('.status-card .el-alert')
    assert.equal(await status.locator('.el-alert__title').innerText(), '检查更新失败: 无法连接更新服务器')
    assert.match(await status.getAttribute('class'), /el-alert--error/)
    assert.doesNotMatch(await page.locator('body').innerText(), /Load failed|Failed to fetch|当前已是最新版本|已是最新版本/)

    // the service answers again: the next check clears the failure
    reachable = true
    await settings.locator('.status-header button').click()
    await status.locator('.el-alert__title', { hasText: '发现新版本: 9.0.0' }).waitFor()
    await full.locator('.indicator-text', { hasText: '新版本 9.0.0' }).waitFor()
    await page.close()
  } finally {
    reachable = true
  }
})

test('an offered update shows in both indicators and opens the dialog with its release, whose notes stay text', async () => {
  const page = await openEditorOnUpdates()
  const full = page.locator('.app-update-status')
  await full.locator('.indicator-text', { hasText: '新版本 9.0.0' }).waitFor({ timeout: 60000 })
  assert.match(await page.locator('.custom-titlebar .titlebar-update').getAttribute('class'), /has-update/)

  await full.locator('.indicator-trigger').click()
  const dialog = page.locator('.update-dialog')
  await dialog.waitFor({ state: 'visible' })
  assert.equal(await dialog.locator('.el-dialog__title').innerText(), '发现新版本')
  assert.equal(await dialog.locator('.release-header h3').innerText(), '新春版')
  assert.equal(await dialog.locator('.release-notes').innerText(), '<b>不是标记</b>\n第二行')

  // a plain browser has no native side: the download fails and says so
  await dialog.locator('button', { hasText: '立即更新' }).click()
  await dialog.locator('.el-result', { hasText: '下载失败' }).waitFor()
  await dialog.locator('.el-result button', { hasText: '关闭' }).click()
  await dialog.waitFor({ state: 'hidden' })
  // the failed download comes first in the indicator, offering to try again
  await full.locator('.indicator-text', { hasText: '下载失败，点击重试' }).waitFor()
  await page.close()
})

test('the title bar opens the update settings; switching updates off hides the indicators at once', async () => {
  const page = await openEditorOnUpdates()
  const buttons = await page.locator('.custom-titlebar .titlebar-right > *').evaluateAll((nodes) => nodes.map((n) => n.className))
  const order = ['titlebar-update', 'theme-button', 'update-settings-button', 'help-button'].map((name) => buttons.findIndex((c) => c.includes(name)))
  assert.deepEqual([...order].sort((a, b) => a - b), order)
  assert.ok(order.every((i) => i >= 0))

  await page.locator('.custom-titlebar .update-settings-button').click()
  const settings = page.locator('.auto-update-settings').last()
  await settings.waitFor({ state: 'visible' })
  assert.match(await settings.locator('.status-header').innerText(), /当前版本: 1\.2\.7/)
  await settings.locator('.el-form-item', { hasText: '自动更新' }).locator('.el-switch').click()
  await settings.locator('button', { hasText: '保存设置' }).click()
  await page.locator('.el-message', { hasText: '设置已保存' }).waitFor()
  await page.waitForFunction(() => !document.querySelector('.update-status-indicator'))
  await page.close()
})
