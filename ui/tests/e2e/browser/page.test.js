import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'

const suite = browserSuite({ editor: distDir })

test('the built UI renders in a plain browser without console errors', async () => {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.editor + '/')
  await page.waitForSelector('#app > *')
  assert.equal(await page.title(), 'Orvane - 桌面端UI生成工具')
  assert.deepEqual(page.consoleErrors, [])
})
