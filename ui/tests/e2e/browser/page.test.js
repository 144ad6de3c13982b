import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchChromium } from '../support/chromium.js'
import { serveStatic } from '../support/static-server.js'
import { distDir } from '../support/paths.js'

let browser, server
before(async () => {
  server = await serveStatic(distDir)
  browser = await launchChromium()
})
after(async () => {
  await browser?.close()
  await server?.close()
})

test('the built UI renders in a plain browser without console errors', async () => {
  const page = await browser.newPage()
  await page.goto(server.url + '/')
  await page.waitForSelector('#app > *')
  assert.equal(await page.title(), 'Orvane - 桌面端UI生成工具')
  assert.deepEqual(page.consoleErrors, [])
})
