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

const welcome = '.welcome-dialog'

test('the editor layout shows under the title bar with the welcome dialog after start', async () => {
  const page = await browser.newPage()
  await page.goto(server.url + '/')
  await page.waitForSelector('.app-container .custom-titlebar')
  for (const part of ['.project-management', '.main-content .left-panel', '.main-content .center-area .canvas-tabs', '.main-content .right-panel']) {
    assert.equal(await page.locator(part).count(), 1, part)
  }
  await page.waitForSelector(welcome, { state: 'visible' })
  assert.match(await page.locator(welcome).innerText(), /欢迎使用 Orvane/)
  await page.close()
})

test('"不再显示此对话框" survives a reload and the help button still opens the dialog', async () => {
  const page = await browser.newPage()
  await page.goto(server.url + '/')
  await page.waitForSelector(welcome, { state: 'visible' })
  await page.locator(`${welcome} .el-checkbox`).click()
  await page.locator(`${welcome} button`, { hasText: '关闭' }).click()
  await page.waitForSelector(welcome, { state: 'hidden' })

  await page.reload()
  await page.waitForSelector('.app-container .custom-titlebar')
  await page.waitForTimeout(1500)
  assert.equal(await page.locator(welcome).isVisible(), false)

  await page.locator('.custom-titlebar .help-button').click()
  await page.waitForSelector(welcome, { state: 'visible' })
  await page.close()
})

test('Ctrl+S on a new project asks where to put it', async () => {
  const page = await browser.newPage()
  await page.goto(server.url + '/')
  await page.waitForSelector('.app-container .custom-titlebar')
  // without the host the path question becomes the browser's download
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+s')])
  assert.equal(download.suggestedFilename(), '未命名项目.ovproject')
  const shifted = page.waitForEvent('download', { timeout: 1000 }).then(() => true, () => false)
  await page.keyboard.press('Control+Shift+S')
  assert.equal(await shifted, false)
  await page.close()
})

test('the window buttons only log in a plain browser', async () => {
  const page = await browser.newPage()
  const warnings = []
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()) })
  await page.goto(server.url + '/')
  await page.waitForSelector('.custom-titlebar .minimize-button')
  const before = warnings.length
  for (const button of ['.minimize-button', '.maximize-button', '.close-button']) {
    await page.locator(`.custom-titlebar ${button}`).click()
  }
  assert.equal(warnings.length - before, 3)
  assert.equal(await page.locator('.custom-titlebar').count(), 1)
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})
