import { test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { browserSuite } from '../support/browserSuite.js'
import { openEditor } from '../support/editor.js'
import { nextFrames } from '../support/canvasPage.js'
import { distDir, uiRoot } from '../support/paths.js'

const suite = browserSuite({ editor: distDir })

const libraryCount = ['basic', 'service']
  .flatMap((kind) => fs.readdirSync(path.join(uiRoot, 'src/components/library', kind)).map((f) => path.join(uiRoot, 'src/components/library', kind, f, 'config.js')))
  .filter((file) => fs.existsSync(file)).length

const activeTitle = (page) => page.locator('.doc-sidebar .doc-item.active .doc-title').innerText()
const headingOf = (page) => page.locator('.markdown-content h1').first().innerText()

async function openDocumentationFromToolbar(browser, url) {
  const page = await openEditor(browser, url)
  await page.locator('.project-management button', { hasText: '对接文档' }).click()
  await page.waitForSelector('.documentation-view .markdown-content h1')
  return page
}

test('the toolbar opens the documentation center with the first guide, every document listed, and a way back', async () => {
  const page = await openDocumentationFromToolbar(suite.browser, suite.urls.editor)
  assert.equal(await page.locator('.custom-titlebar .titlebar-title').innerText(), 'Orvane - 对接文档')
  assert.equal(await headingOf(page), '全局API交互指南')
  assert.equal(await activeTitle(page), '全局API交互指南')
  assert.equal(await page.locator('.doc-sidebar .doc-item').count(), 3 + libraryCount)
  assert.deepEqual(await page.locator('.doc-sidebar .group-heading').allInnerTexts(), ['🔗 交互API', '⚙️ 服务组件文档', '🧩 基本组件', '💼 业务组件', '🔧 自定义组件'])
  assert.ok(await page.locator('.markdown-content pre code.hljs.language-javascript').count() > 0)

  await page.locator('.doc-sidebar .doc-item', { hasText: '按钮 (button)' }).click()
  await page.waitForFunction(() => document.querySelector('.markdown-content h1')?.textContent.includes('ov-button'))

  await page.locator('.doc-header button', { hasText: '返回主界面' }).click()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  await page.close()
})

test('search finds guides by their text, shows excerpts, and a query without hits keeps the groups', async () => {
  const page = await openDocumentationFromToolbar(suite.browser, suite.urls.editor)
  await page.locator('.doc-search input').fill('WebSocket')
  await page.waitForSelector('.doc-sidebar .search-hit')
  assert.equal(await page.locator('.doc-sidebar .group-heading').first().innerText(), '🔍 搜索结果')
  assert.match(await page.locator('.search-hit').first().innerText(), /全局API交互指南[\s\S]*WebSocket/i)
  // excerpts read as text: no table bars, emphasis marks or code quotes of the Markdown
  const excerpts = await page.locator('.search-hit .doc-excerpt').allInnerTexts()
  assert.ok(excerpts.length > 0)
  for (const excerpt of excerpts) assert.doesNotMatch(excerpt, /\||\*\*|`|^#/, excerpt)
  await page.locator('.doc-search input').fill('没有这样的词语zzz')
  await page.waitForFunction(() => !document.querySelector('.doc-sidebar .search-hit'))
  assert.equal(await page.locator('.doc-sidebar .group-heading').count(), 5)
  await page.close()
})

test('a search hit opens its document at the words searched for', async () => {
  const page = await openDocumentationFromToolbar(suite.browser, suite.urls.editor)
  await page.locator('.doc-search input').fill('WebSocket')
  await page.locator('.doc-sidebar .search-hit').first().click()
  await page.waitForFunction(() => window.getSelection().toString().toLowerCase() === 'websocket')
  const place = await page.evaluate(() => {
    const shown = window.getSelection().getRangeAt(0).getBoundingClientRect()
    const view = document.querySelector('.doc-content').getBoundingClientRect()
    return { inView: shown.top >= view.top && shown.bottom <= view.bottom, inContent: Boolean(window.getSelection().anchorNode.parentElement.closest('.markdown-content')) }
  })
  assert.deepEqual(place, { inView: true, inContent: true })
  await page.close()
})

test('copy buttons copy their block once each, and a failed copy is told', async () => {
  await suite.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.urls.editor })
  const page = await openDocumentationFromToolbar(suite.browser, suite.urls.editor)
  const blocks = await page.locator('.markdown-content pre').count()
  await page.waitForFunction((n) => document.querySelectorAll('.markdown-content pre > .code-header .copy-button').length === n, blocks)
  const first = page.locator('.markdown-content pre').first()
  await first.locator('.copy-button').click()
  await first.locator('.copy-button.copied', { hasText: '已复制' }).waitFor()
  await page.locator('.el-message', { hasText: '代码已复制到剪贴板' }).waitFor()
  await first.locator('.copy-button').click()
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await first.locator('code').innerText())
  assert.equal(await first.locator('.copy-button').count(), 1)

  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('denied'))
    document.execCommand = () => false
  })
  await page.locator('.markdown-content pre').nth(1).locator('.copy-button').click()
  await page.locator('.el-message', { hasText: '复制失败，请手动选择代码' }).waitFor()
  await page.close()
})

test('the welcome dialog and the property panel reach their documents; back from there the welcome dialog stays closed', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.locator('.custom-titlebar .help-button').click()
  await page.locator('.welcome-dialog button', { hasText: '查看文档' }).click()
  await page.waitForSelector('.documentation-view .markdown-content h1')
  assert.equal(await headingOf(page), '全局API交互指南')
  await page.locator('.documentation-view .back-to-editor').click()
  await page.waitForSelector('.canvas-content')
  await page.waitForSelector('.palette-item')
  await nextFrames(page)
  assert.equal(await page.locator('.welcome-dialog').isVisible(), false)
  await page.close()

  const editor = await openEditor(suite.browser, suite.urls.editor)
  await editor.evaluate(() => {
    const store = window.store()
    store.addComponent({ id: 'ov-button-doc00001', type: 'ov-button', name: '按钮', props: {}, style: { left: '10px', top: '10px', width: '100px', height: '32px' } })
    store.selectComponent('ov-button-doc00001')
  })
  await editor.locator('.node-basic .doc-button').click()
  await editor.waitForFunction(() => location.hash.includes('doc=button-readme'))
  await editor.waitForFunction(() => document.querySelector('.markdown-content h1')?.textContent.includes('ov-button'))
  assert.match(await activeTitle(editor), /按钮 \(button\)/)
  await editor.close()
})

test('a deep link to an unknown document shows the error document; a guide link goes to the outside opener', async () => {
  const page = await suite.browser.newPage()
  await page.addInitScript(() => {
    window.opened = []
    window.open = (url, target) => window.opened.push([url, target])
  })
  await page.goto(`${suite.urls.editor}/#/documentation?doc=nothing-here`)
  await page.waitForFunction(() => document.querySelector('.markdown-content h1')?.textContent === '文档加载失败')
  assert.match(await page.locator('.markdown-content').innerText(), /无法加载文档: nothing-here/)

  await page.locator('.doc-sidebar .doc-item', { hasText: '其他语言对接文档' }).click()
  await page.waitForFunction(() => document.querySelector('.markdown-content h1')?.textContent === '其他语言对接文档')
  const before = page.url()
  await page.locator('.markdown-content a', { hasText: 'WebView2 文档' }).click()
  await page.waitForFunction(() => window.opened.length === 1)
  assert.deepEqual(await page.evaluate(() => window.opened[0]), ['https://learn.microsoft.com/microsoft-edge/webview2/', '_blank'])
  assert.equal(page.url(), before)
  await page.close()
})

test('a deep link to a user-made component whose record is gone shows the error document, with no toast over an empty view', async () => {
  const page = await suite.browser.newPage()
  const query = new URLSearchParams({ doc: 'database-component-gone', from: 'property-panel', componentName: '旧组件', componentType: 'ov-old', databaseId: 'gone' })
  await page.goto(`${suite.urls.editor}/#/documentation?${query}`)
  await page.waitForFunction(() => document.querySelector('.markdown-content h1')?.textContent === '文档加载失败')
  const shown = await page.locator('.markdown-content').innerText()
  assert.match(shown, /无法加载文档: database-component-gone/)
  assert.match(shown, /本地数据库中未找到组件: gone/)
  assert.equal(await page.locator('.el-message', { hasText: '加载文档失败' }).count(), 0)
  assert.equal(await page.locator('.welcome-panel').count(), 0)
  await page.close()
})
