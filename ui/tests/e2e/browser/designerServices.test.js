import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'

const suite = browserSuite({ editor: distDir })

test('in the designer a right-click on a component opens the canvas menu until it is bound to a right-click menu service', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => {
    const s = window.store()
    s.addComponent({
      id: 'ov-button-1a2b3c4d', type: 'ov-button', name: '按钮', props: { datas: { id: 'ov-button-1a2b3c4d', text: '按钮', buttonText: '按钮' } },
      style: { left: '40px', top: '40px', width: '120px', height: '40px' }
    })
    s.addComponent({
      id: 'service-rightclickmenu-1', type: 'ov-rightclickmenu', component: 'rightclickmenu', name: '右键菜单',
      props: { isServiceComponent: true, datas: { id: 'service-rightclickmenu-1', componentName: '右键菜单', text: '右键菜单', boundComponents: [], menuItems: [{ id: 'copy', label: '复制', icon: 'CopyDocument', enabled: true }], position: 'mouse', theme: 'light', animation: 'fade', showDelay: 0, hideDelay: 0 } },
      style: { position: 'absolute', display: 'none', width: '100px', height: '32px', left: '100px', top: '100px' }
    })
  })
  const button = page.locator('#ov-button-1a2b3c4d')
  await button.waitFor()
  await button.click({ button: 'right' })
  await page.waitForSelector('.context-menu')
  await page.mouse.click(500, 500)
  await page.waitForSelector('.context-menu', { state: 'detached' })
  await page.evaluate(() => window.OrvaneAPI.getComponent('右键菜单').addBoundComponent('ov-button-1a2b3c4d'))
  await button.click({ button: 'right' })
  await page.waitForSelector('.rightclick-menu .menu-item')
  assert.equal(await page.textContent('.rightclick-menu .menu-item-label'), '复制')
  assert.equal(await page.locator('.context-menu').count(), 0)
  const box = await page.locator('.ov-rightclick-menu-service').evaluate((root) => root.closest('[data-component-id]')?.getBoundingClientRect().width ?? 0)
  assert.equal(box, 0)
  await page.close()
})
