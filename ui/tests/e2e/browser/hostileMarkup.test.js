// Hostile markup in each place of the editor that draws markup from a design,
// in Chromium without any page policy: the sanitizer alone must leave nothing
// that runs.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'
import { waitFor } from '../support/ports.js'
import { HOSTILE_MARKUP, hostileImageListDesign, runnableParts } from '../support/hostileMarkup.js'

const suite = browserSuite({ editor: distDir })

// A host that answers the open dialog with one design file; __ran writes
// down every case that gets to run.
function hostWithDesign(design) {
  window.ranCalls = []
  window.__ran = (index) => window.ranCalls.push(index)
  window.__ORVANE_INTERNALS__ = {
    async invoke(cmd) {
      if (cmd === 'open_project_dialog') return '/designs/hostile.ovproject'
      if (cmd === 'read_project_document') return { document: JSON.parse(design) }
      if (cmd === 'plugin:event|listen') return 1
      return null
    },
    transformCallback: () => 1,
    unregisterCallback: () => {}
  }
}

const leftToRun = (page, selector) =>
  page.evaluate(([source, wanted]) => {
    const runnableParts = new Function(`return (${source})`)()
    return [...document.querySelectorAll(wanted)].flatMap((area) => runnableParts(area))
  }, [runnableParts.toString(), selector])

test('opening a design whose image lists draw hostile templates runs no handler', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: hostWithDesign, setUpArg: hostileImageListDesign() })
  await page.locator('.project-commands button', { hasText: '打开' }).click()
  await waitFor(async () => (await page.locator('.custom-content .case').count()) === HOSTILE_MARKUP.length, { what: 'every image list drawn' })
  await page.waitForFunction(() => [...document.querySelectorAll('.custom-content img')].every((img) => img.complete))
  assert.deepEqual(await leftToRun(page, '.custom-content'), [])
  assert.deepEqual(await page.evaluate(() => window.ranCalls), [])
  await page.close()
})

test('a message service showing its hostile default message as markup runs no handler', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: hostWithDesign, setUpArg: '' })
  await page.evaluate((cases) => {
    cases.forEach(([, markup], index) => {
      const id = `service-message-hostile${index}`
      window.store().addComponent({
        id, type: 'ov-message', component: 'message', name: `消息${index}`,
        props: { isServiceComponent: true, datas: { id, componentName: `消息${index}`, text: `消息${index}`, defaultMessage: `<b class="case">${index}</b>${markup}`, defaultType: 'info', duration: 0, dangerouslyUseHTMLString: true } },
        style: { position: 'absolute', display: 'none', width: '100px', height: '32px', left: '0px', top: '0px' }
      })
    })
  }, HOSTILE_MARKUP)
  for (let index = 0; index < HOSTILE_MARKUP.length; index++) {
    await waitFor(() => page.evaluate((name) => Boolean(window.OrvaneAPI.getComponent(name)), `消息${index}`), { what: `message service ${index}` })
    await page.evaluate((name) => window.OrvaneAPI.getComponent(name).show(), `消息${index}`)
  }
  await waitFor(async () => (await page.locator('.el-message .case').count()) === HOSTILE_MARKUP.length, { what: 'every message shown' })
  await page.waitForFunction(() => [...document.querySelectorAll('.el-message img')].every((img) => img.complete))
  assert.deepEqual(await leftToRun(page, '.el-message'), [])
  assert.deepEqual(await page.evaluate(() => window.ranCalls), [])
  await page.close()
})

// A user-made component kept in the local database, as the program stores it.
function storeComponent(record) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('OrvaneDB', 1)
    request.onupgradeneeded = () => request.result.createObjectStore('storage', { keyPath: 'key' })
    request.onerror = () => reject(request.error)
    request.onsuccess = () => {
      const tx = request.result.transaction('storage', 'readwrite')
      tx.objectStore('storage').put({ key: 'customComponents', value: [record], timestamp: Date.now(), version: '1.0.0' })
      tx.oncomplete = resolve
    }
  })
}

test('a component README full of hostile markup shows in the documentation center and runs nothing', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: hostWithDesign, setUpArg: '' })
  const readme = ['# 恶意文档', '[链接](javascript:__ran(99))', ...HOSTILE_MARKUP.map(([, markup]) => markup)].join('\n\n')
  await page.evaluate(storeComponent, { id: 'hostile-doc', name: '恶意文档', type: 'ov-hostile', readme_md: readme })
  await page.goto(`${suite.urls.editor}/#/documentation?doc=database-component-hostile-doc&databaseId=hostile-doc`)
  await page.reload()
  await page.waitForFunction(() => document.querySelector('.markdown-content h1')?.textContent === '恶意文档')
  await page.waitForFunction(() => [...document.querySelectorAll('.markdown-content img')].every((img) => img.complete))
  assert.deepEqual(await leftToRun(page, '.markdown-content'), [])
  assert.deepEqual(await page.evaluate(() => window.ranCalls), [])
  await page.close()
})
