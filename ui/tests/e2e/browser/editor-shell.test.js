import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { distDir } from '../support/paths.js'
import { waitFor } from '../support/ports.js'
import { clickMiddle, openEditor } from '../support/editor.js'
import { nextFrames } from '../support/canvasPage.js'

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
  // the centre keeps its least width and the row scrolls instead of squeezing a panel
  assert.equal(dragged['.center-area'].width, 300)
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

test('an unknown address shows the editor again', async () => {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.editor + '/#/nowhere/at/all')
  await page.waitForSelector('.app-container .canvas-content')
  assert.equal(await page.evaluate(() => location.hash), '#/')
  await page.close()
})

test('at the default 1050 x 800 window both panels are whole and the canvas scrolls inside the centre', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  // the panels at their first widths, whatever an earlier test stored
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('OrvaneDB')
    open.onerror = () => reject(open.error)
    open.onsuccess = () => {
      const tx = open.result.transaction('storage', 'readwrite')
      for (const key of ['leftPanelWidth', 'rightPanelWidth']) tx.objectStore('storage').delete(key)
      tx.oncomplete = () => { open.result.close(); resolve() }
    }
  }))
  await page.reload()
  await page.waitForSelector('.canvas-content')
  await page.setViewportSize({ width: 1050, height: 800 })
  await page.waitForFunction(() => Math.round(document.querySelector('.main-content .right-panel').getBoundingClientRect().right) <= 1050)
  const layout = await columns(page)
  assert.equal(layout['.left-panel'].left, 0)
  assert.equal(layout['.left-panel'].width, 220)
  assert.equal(layout['.right-panel'].width, 250)
  assert.equal(Math.round(layout['.right-panel'].right), 1050)
  const scroll = await page.evaluate(() => {
    const row = document.querySelector('.main-content')
    const canvas = document.querySelector('.canvas-container')
    return { row: row.scrollWidth - row.clientWidth, canvas: canvas.scrollWidth - canvas.clientWidth }
  })
  assert.equal(scroll.row, 0)
  assert.ok(scroll.canvas > 0, JSON.stringify(scroll))
  await page.close()
})

test('at 1050 x 800 the update status covers no palette control: the manager button opens the manager', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  await page.waitForSelector('.app-update-status')
  const overlaps = await page.evaluate(() => {
    const status = document.querySelector('.app-update-status').getBoundingClientRect()
    const scroll = document.querySelector('.palette-scroll').getBoundingClientRect()
    // what the palette shows of a control is the part inside its scrolling area
    const shown = (r) => ({ left: r.left, right: r.right, top: Math.max(r.top, scroll.top), bottom: Math.min(r.bottom, scroll.bottom) })
    const meets = (r) => r.top < r.bottom && r.left < status.right && status.left < r.right && r.top < status.bottom && status.top < r.bottom
    return [...document.querySelectorAll('.palette-item, .manage-custom')]
      .map((el) => shown(el.getBoundingClientRect()))
      .filter(meets).length
  })
  assert.equal(overlaps, 0)
  const button = page.locator('.manage-custom')
  await button.scrollIntoViewIfNeeded()
  const box = await button.boundingBox()
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2)
  await page.waitForFunction(() => location.hash === '#/component-manager')
  await page.close()
})

test('at 1050 x 800 notices and toasts, stacked or long, leave the title bar\'s window controls free', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  await page.evaluate(() => {
    const { $notify, $message } = document.querySelector('#app').__vue_app__.config.globalProperties
    for (const title of ['第一条', '第二条']) $notify({ title, message: '开发服务器正在启动', duration: 0 })
    $message({ message: '一条很长的提示'.repeat(40), duration: 0 })
  })
  await page.waitForFunction(() => document.querySelectorAll('.el-notification, .el-message').length === 3)
  // what takes a pointer at each control, once every notice has come to rest
  const covered = () => page.evaluate(() => {
    const notices = [...document.querySelectorAll('.el-notification, .el-message')].map((el) => el.getBoundingClientRect())
    const controls = [...document.querySelectorAll('.custom-titlebar .titlebar-right .titlebar-button')]
    const bar = document.querySelector('.custom-titlebar').getBoundingClientRect()
    return {
      taken: controls.filter((button) => {
        const r = button.getBoundingClientRect()
        return !button.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2))
      }).length,
      controls: controls.length,
      over: notices.filter((r) => r.top < bar.bottom).length
    }
  })
  await waitFor(async () => { const seen = await covered(); return seen.taken === 0 && seen.over === 0 }, { what: 'the notices below the title bar' })
    .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await covered())}`) })
  assert.ok((await covered()).controls >= 3)
  // the pointer's press reaches ×, which in a plain browser only logs
  const warnings = []
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()) })
  await clickMiddle(page, '.custom-titlebar .close-button')
  await waitFor(() => warnings.length > 0, { what: '× to take the click' })
  await page.close()
})

// What takes a pointer at the centre of each element the selectors name.
const takers = (page, selectors) => page.evaluate((list) => list.map((selector) => {
  const element = document.querySelector(selector)
  const r = element.getBoundingClientRect()
  const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)
  return { selector, itself: element.contains(hit), overlay: Boolean(hit?.closest('.el-overlay')) }
}), selectors)

// The title bar's controls that open a dialog of their own, with the mouse button that does it.
const HELD = [
  ['.custom-titlebar .update-settings-button'],
  ['.custom-titlebar .help-button'],
  ['.custom-titlebar .login-button'],
  ['.custom-titlebar .titlebar-update .indicator-trigger', 'right']
]
const shownMasks = () => [...document.querySelectorAll('.el-overlay')].filter((mask) => mask.getClientRects().length > 0).length

const WINDOW_CONTROLS = ['.minimize-button', '.maximize-button', '.close-button'].map((button) => `.custom-titlebar ${button}`)
// The bar lies above a shown mask: its window controls take the pointer.
const barAboveMask = (page) => waitFor(async () => (await takers(page, WINDOW_CONTROLS)).every((seen) => seen.itself), { what: 'the window controls above the overlay' })
  .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await takers(page, WINDOW_CONTROLS))}`) })

const MODALS = [
  ['the welcome dialog', (page) => page.locator('.custom-titlebar .help-button').click(), '.welcome-dialog'],
  ['a message box', (page) => page.evaluate(() => {
    document.querySelector('#app').__vue_app__.config.globalProperties.$msgbox({ title: '提示', message: '确定吗?', showCancelButton: true }).catch(() => {})
  }), '.el-message-box']
]

for (const [name, open, shown] of MODALS) {
  test(`while ${name} is open the title bar's window controls take the pointer and the design does not`, async () => {
    const page = await openEditor(suite.browser, suite.urls.editor)
    await page.setViewportSize({ width: 1050, height: 800 })
    await open(page)
    await page.waitForSelector(shown, { state: 'visible' })
    await barAboveMask(page)
    for (const design of ['.palette-item', '.canvas-content', '.right-panel']) {
      const [seen] = await takers(page, [design])
      assert.ok(seen.overlay && !seen.itself, `${design}: ${JSON.stringify(seen)}`)
    }
    // each press reaches its button, which in a plain browser only logs
    const warnings = []
    page.on('console', (m) => { if (m.type() === 'warning' && m.text().includes('宿主窗口接口不可用')) warnings.push(m.text()) })
    for (const [at, control] of WINDOW_CONTROLS.entries()) {
      await clickMiddle(page, control)
      await waitFor(() => warnings.length === at + 1, { what: `${control} to take the click` })
    }
    assert.equal(await page.locator(shown).isVisible(), true)
    await page.close()
  })

  test(`while ${name} is open the title bar's controls that open a dialog are held and look it, and the theme still switches`, async () => {
    const page = await openEditor(suite.browser, suite.urls.editor)
    await page.setViewportSize({ width: 1050, height: 800 })
    await open(page)
    await page.waitForSelector(shown, { state: 'visible' })
    await barAboveMask(page)
    const text = await page.locator(shown).innerText()
    // each as the pointer presses it and as a click sent to the control itself, a key's press
    for (const [control, button] of HELD) {
      await clickMiddle(page, control, { button })
      await page.evaluate(([selector, type]) => document.querySelector(selector).dispatchEvent(new MouseEvent(type, { bubbles: true })),
        [control, button === 'right' ? 'contextmenu' : 'click'])
    }
    await nextFrames(page)
    assert.equal(await page.evaluate(shownMasks), 1)
    assert.equal(await page.locator(shown).innerText(), text)
    const looks = await page.evaluate((list) => list.map(([selector]) => Number(getComputedStyle(document.querySelector(selector).closest('.titlebar-right > *')).opacity)), HELD)
    assert.ok(looks.every((opacity) => opacity < 1), JSON.stringify(looks))
    assert.deepEqual((await takers(page, HELD.map(([selector]) => selector))).filter((seen) => seen.itself), [])

    const dark = () => page.evaluate(() => document.documentElement.classList.contains('dark'))
    const before = await dark()
    await clickMiddle(page, '.custom-titlebar .theme-button')
    await waitFor(async () => (await dark()) !== before, { what: 'the theme to switch' })
    await clickMiddle(page, '.custom-titlebar .theme-button')
    await waitFor(async () => (await dark()) === before, { what: 'the theme to switch back' })
    await page.close()
  })
}

// Each kind of message box, asked for as the editor asks, with the answer its own "确定" gives.
const QUESTIONS = [
  ['confirm', '$confirm', 'confirm'],
  ['prompt', '$prompt', { value: '', action: 'confirm' }],
  ['alert', '$alert', 'confirm']
]

test('a press on the title bar in a message box\'s first frame goes to the bar and leaves the box unanswered; its own button answers it', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  const pressed = []
  page.on('console', (m) => { if (m.type() === 'warning' && m.text().includes('宿主窗口接口不可用')) pressed.push(m.text()) })
  const middle = async (selector) => {
    const box = await page.locator(selector).boundingBox()
    return [box.x + box.width / 2, box.y + box.height / 2]
  }
  const presses = [await middle('.custom-titlebar .titlebar-title'), await middle('.custom-titlebar .minimize-button')]
  // The page's animations held at their first frame, as long as a loaded machine may take to draw the next.
  const devtools = await page.context().newCDPSession(page)
  await devtools.send('Animation.enable')
  const answer = () => page.evaluate(() => window.boxAnswer)
  const box = page.locator('.el-message-box')
  for (const [kind, ask, confirmed] of QUESTIONS) {
    await devtools.send('Animation.setPlaybackRate', { playbackRate: 0 })
    const before = pressed.length
    await page.evaluate((method) => {
      window.boxAnswer = undefined
      document.querySelector('#app').__vue_app__.config.globalProperties[method]('确定吗?', '提示')
        .then((value) => { window.boxAnswer = value }, (reason) => { window.boxAnswer = `rejected: ${reason}` })
    }, ask)
    for (const [x, y] of presses) await page.mouse.click(x, y)
    await waitFor(async () => pressed.length === before + presses.length || (await answer()) !== undefined, { what: `${kind}: the presses to be taken` })
    assert.equal(await answer(), undefined, `${kind}: answered by a press on the title bar`)
    assert.equal(pressed.length, before + presses.length, `${kind}: the title bar took each press`)

    await devtools.send('Animation.setPlaybackRate', { playbackRate: 1 })
    await box.locator('.el-message-box__btns .el-button--primary').click()
    await waitFor(async () => (await answer()) !== undefined, { what: `${kind}: the box's answer` })
    assert.deepEqual(await answer(), confirmed, kind)
    await box.waitFor({ state: 'hidden' })
  }
  await page.close()
})

test('the theme button\'s hint goes with the click, and "对接文档" under it takes the next click', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  const hint = page.locator('.el-popper', { hasText: /^切换到(暗|亮)色模式$/ })
  await page.locator('.theme-button').hover()
  await hint.waitFor({ state: 'visible' })
  await page.locator('.theme-button').click()
  await hint.waitFor({ state: 'hidden' })
  const docs = await page.locator('.project-management button', { hasText: '对接文档' }).boundingBox()
  await page.mouse.move(docs.x + docs.width / 2, docs.y + docs.height / 2, { steps: 5 })
  await page.mouse.click(docs.x + docs.width / 2, docs.y + docs.height / 2)
  await page.waitForFunction(() => location.hash === '#/documentation')
  await page.close()
})

test('Delete after a window tab had the focus deletes the selected component and never asks to delete the window', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => {
    const s = window.store()
    s.createCanvas('窗口2')
    s.addComponent({ id: 'n', type: 'div', props: {}, style: { left: '20px', top: '20px', width: '60px', height: '40px' } })
  })
  const node = await page.locator('[data-component-id="n"]').boundingBox()
  await page.mouse.click(node.x + 30, node.y + 20)
  await page.waitForFunction(() => window.store().selectedComponentId === 'n')
  // the active tab takes the focus; the pointer rests on the tab strip
  await page.locator('.canvas-tabs .el-tabs__item.is-active').click()
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('el-tabs__item')), true)
  await page.keyboard.press('Delete')
  await page.waitForFunction(() => window.store().canvasComponents.length === 0)
  assert.equal(await page.evaluate(() => window.store().canvasList.length), 2)
  assert.equal(await page.locator('.el-message-box', { hasText: '删除画布' }).count(), 0)
  await page.close()
})

test('the box that deletes a window has "取消" as its default button', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.evaluate(() => window.store().createCanvas('窗口2'))
  const tab = page.locator('.canvas-tabs .el-tabs__item', { hasText: '窗口2' })
  await tab.hover()
  await tab.locator('.is-icon-close').click()
  const box = page.locator('.el-message-box', { hasText: '删除画布' })
  await box.waitFor({ state: 'visible' })
  await page.waitForFunction(() => document.activeElement?.textContent.trim() === '取消')
  await page.keyboard.press('Enter')
  await box.waitFor({ state: 'hidden' })
  assert.equal(await page.evaluate(() => window.store().canvasList.length), 2)
  await page.close()
})

const unsavedMark = '.project-commands .unsaved-mark'
const toolbarButton = (page, text) => page.locator('.project-commands button', { hasText: text })
// without the host every save becomes the browser's download
const saveBy = (page, act) => Promise.all([page.waitForEvent('download'), act()])

test('"保存" marks unsaved work until a save by the button or Ctrl+S, tells the last save, and 设置 opens with a new name', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  assert.equal(await page.locator(unsavedMark).count(), 0)
  await page.locator('.palette-item[data-component-name="button"]').dragTo(page.locator('.canvas-content'), { targetPosition: { x: 100, y: 60 } })
  await page.waitForSelector(unsavedMark)
  await saveBy(page, () => toolbarButton(page, '保存').click())
  await page.waitForSelector(unsavedMark, { state: 'detached' })
  // the pointer comes back to the button, as a hand would
  await page.locator('.canvas-content').hover({ position: { x: 400, y: 300 } })
  await toolbarButton(page, '保存').hover()
  await page.locator('.el-popper', { hasText: /^上次保存: \d{4}\/\d{1,2}\/\d{1,2} \d{1,2}:\d{2}:\d{2}$/ }).waitFor({ state: 'visible' })

  const width = page.locator('.right-panel .field-w input')
  await width.fill('')
  await width.pressSequentially('180')
  await page.waitForSelector(unsavedMark)
  await saveBy(page, () => page.keyboard.press('Control+s'))
  await page.waitForSelector(unsavedMark, { state: 'detached' })

  const settings = page.locator('.el-dialog', { hasText: '项目设置' })
  const nameField = settings.locator('input').first()
  await toolbarButton(page, '设置').click()
  assert.equal(await nameField.inputValue(), '未命名项目')
  await nameField.fill('新名字')
  await saveBy(page, () => settings.locator('button', { hasText: '确认' }).click())
  await settings.waitFor({ state: 'hidden' })
  await toolbarButton(page, '设置').click()
  assert.equal(await nameField.inputValue(), '新名字')
  await page.close()
})

// Keeps count of the intervals running and of the listeners on the document
// and the window, by event name.
function countLiveTimersAndListeners() {
  const intervals = new Set()
  const listeners = new Map()
  const setInterval = window.setInterval
  const clearInterval = window.clearInterval
  window.setInterval = (...args) => {
    const id = setInterval(...args)
    intervals.add(id)
    return id
  }
  window.clearInterval = (id) => {
    intervals.delete(id)
    clearInterval(id)
  }
  for (const [target, where] of [[document, 'document'], [window, 'window']]) {
    const add = target.addEventListener
    const remove = target.removeEventListener
    target.addEventListener = function (type, fn, options) {
      const key = `${where} ${type}`
      if (!listeners.has(key)) listeners.set(key, new Set())
      listeners.get(key).add(fn)
      return add.call(this, type, fn, options)
    }
    target.removeEventListener = function (type, fn, options) {
      listeners.get(`${where} ${type}`)?.delete(fn)
      return remove.call(this, type, fn, options)
    }
  }
  window.liveCounts = () => ({
    intervals: intervals.size,
    ...Object.fromEntries([...listeners].map(([key, set]) => [key, set.size]))
  })
}

test('leaving the editor for the documentation takes the toolbar\'s listeners away, and coming back leaves no timer behind', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: countLiveTimersAndListeners })
  const counts = () => page.evaluate(() => window.liveCounts())
  const before = await counts()
  await page.locator('.project-management button', { hasText: '对接文档' }).click()
  await page.waitForSelector('.documentation-view')
  const away = await counts()
  for (const key of ['document project-status-changed', 'document project-state-changed', 'document design-store-changed',
    'document component-property-changed', 'window storage']) {
    assert.equal(away[key], before[key] - 1, key)
  }
  await page.locator('.doc-header button', { hasText: '返回主界面' }).click()
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  await page.waitForSelector('.palette-item')
  assert.deepEqual(await counts(), before)
  // the toolbar shown again follows the edits
  await page.evaluate(() => window.store().addComponent({ type: 'ov-button', style: { left: '10px', top: '10px' } }))
  await page.waitForSelector(unsavedMark)
  await page.close()
})
