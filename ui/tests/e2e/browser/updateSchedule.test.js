// The periodic update check as a user's session has it: going to other pages
// and back starts no check of its own; each interval has one.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'

const suite = browserSuite({ editor: distDir })

const HOUR = 60 * 60 * 1000

test('returning to the editor from the documentation and the component manager starts no check; each interval has one', async () => {
  const { context } = suite.browser
  // the page's own clock, moved on by the test: time runs as usual until then
  await context.clock.install()
  let checks = 0
  await context.route((url) => url.pathname.endsWith('/versions/check'), (route) => {
    checks++
    return route.abort('internetdisconnected')
  })
  const page = await openEditor(suite.browser, suite.urls.editor)
  const indicator = page.locator('.app-update-status')
  await indicator.locator('.indicator-text', { hasText: '检查更新失败' }).waitFor({ timeout: 60000 })
  assert.equal(checks, 1)

  await page.locator('.project-management button', { hasText: '对接文档' }).click()
  await page.waitForSelector('.documentation-view .markdown-content h1')
  await page.locator('.documentation-view .back-to-editor').click()
  await page.waitForSelector('.palette-item')
  await page.locator('.left-panel button', { hasText: '管理自定义组件' }).click()
  await page.waitForSelector('.component-manager')
  await page.locator('.manager-header .back-button').click()
  await page.waitForSelector('.palette-item')

  // a check the returns had started would be running or done once their delay is over
  const settled = () => page.waitForSelector('.app-update-status:not(.checking)')
  await context.clock.fastForward(10000)
  await settled()
  assert.equal(checks, 1)

  await context.clock.fastForward(HOUR)
  await settled()
  assert.equal(checks, 2)
  await page.close()
})
