import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { waitFor } from '../support/ports.js'

const suite = browserSuite({ editor: distDir })

const welcome = '.welcome-dialog'

test('the editor layout shows under the title bar with the welcome dialog after start', async () => {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.editor + '/')
  await page.waitForSelector('.app-container .custom-titlebar')
  for (const part of ['.project-management', '.main-content .left-panel', '.main-content .center-area .canvas-tabs', '.main-content .right-panel']) {
    assert.equal(await page.locator(part).count(), 1, part)
  }
  await page.waitForSelector(welcome, { state: 'visible' })
  assert.match(await page.locator(welcome).innerText(), /欢迎使用 Orvane/)
  await page.close()
})

test('"不再显示此对话框" survives a reload and the help button still opens the dialog', async () => {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.editor + '/')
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
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.editor + '/')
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
  const page = await suite.browser.newPage()
  const warnings = []
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()) })
  await page.goto(suite.urls.editor + '/')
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

// Drags a splitter with the mouse by dx px, in steps as a hand would.
async function dragHandle(page, selector, dx) {
  const box = await page.locator(selector).boundingBox()
  const x = box.x + box.width / 2
  const y = box.y + box.height / 2
  await page.mouse.move(x, y)
  await page.mouse.down()
  await page.mouse.move(x + dx, y, { steps: 8 })
  await page.mouse.up()
}

const columns = (page) => page.evaluate(() => Object.fromEntries(['.left-panel', '.center-area', '.right-panel'].map((s) => {
  const r = document.querySelector(`.main-content ${s}`).getBoundingClientRect()
  return [s, { left: r.left, right: r.right, width: r.width }]
})))

const storedWidths = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('OrvaneDB')
  open.onerror = () => reject(open.error)
  open.onsuccess = () => {
    const db = open.result
    const tx = db.transaction('storage')
    const left = tx.objectStore('storage').get('leftPanelWidth')
    const right = tx.objectStore('storage').get('rightPanelWidth')
    tx.oncomplete = () => {
      db.close()
      resolve({ left: left.result?.value, right: right.result?.value })
    }
  }
}))

test('the splitters keep the panels within their limits, side by side, and the widths return after a reload', async () => {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.editor + '/')
  await page.waitForSelector('.left-panel .resizable-handle')
  // the welcome dialog would cover the splitters; an older version's choice turns it off
  await page.evaluate(() => localStorage.setItem('orvane_dontShowWelcome', 'true'))
  await page.reload()
  await page.waitForSelector('.left-panel .resizable-handle')

  await dragHandle(page, '.left-panel .resizable-handle', 400)
  await dragHandle(page, '.right-panel .resizable-handle', -400)
  const dragged = await columns(page)
  assert.equal(dragged['.left-panel'].width, 500)
  assert.equal(dragged['.right-panel'].width, 500)
  // the canvas keeps its room and the row scrolls instead of squeezing a column
  assert.equal(dragged['.center-area'].width, 600 + 10 + 100)
  assert.ok(dragged['.left-panel'].right <= dragged['.center-area'].left, JSON.stringify(dragged))
  assert.ok(dragged['.center-area'].right <= dragged['.right-panel'].left, JSON.stringify(dragged))

  // a reload may abort a write still in flight, so wait until both widths are stored
  await waitFor(() => storedWidths(page).then((w) => w.left === 500 && w.right === 500), { what: 'the panel widths to be stored' })
  await page.reload()
  await page.waitForFunction(() => document.querySelector('.main-content .left-panel')?.getBoundingClientRect().width === 500)
  const restored = await columns(page)
  assert.equal(restored['.right-panel'].width, 500)
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})
