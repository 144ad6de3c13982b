import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite } from '../support/browserSuite.js'
import { openEditor as openEditorPage } from '../support/editor.js'
import { distDir } from '../support/paths.js'

// A large window opened on the canvas: drawn whole, the controls of its nodes
// far from the view mounted as they come near, and edits made while it is
// drawn shown as they stand once it is.
const suite = browserSuite({ editor: distDir })
const openEditor = () => openEditorPage(suite.browser, suite.urls.editor)

const COLUMNS = 20
const ROWS = 30

// Library buttons on a grid of 150 × 50 px cells, far wider and taller than the view.
async function largeWindow() {
  const { default: config } = await import('../../../src/components/library/basic/button/config.js')
  const components = Array.from({ length: COLUMNS * ROWS }, (_, i) => ({
    id: `node-${i}`, type: 'ov-button', visible: true,
    props: { datas: { ...structuredClone(config.setStyle), id: `node-${i}` } },
    style: { position: 'absolute', left: `${(i % COLUMNS) * 150 + 10}px`, top: `${Math.floor(i / COLUMNS) * 50 + 10}px`, width: '100px', height: '32px', zIndex: i + 1 }
  }))
  return { id: 'canvas-large', name: '大窗口', fileName: 'large', components, canvasSize: { width: COLUMNS * 150 + 100, height: ROWS * 50 + 100 }, canvasStyle: {} }
}

// ---- in the page

// What the canvas shows of each top-level node: whether its control is
// mounted, whether it is hidden, and whether its box lies within `margin` px
// of what the scrolled view shows.
function drawnNodes(margin) {
  const view = document.querySelector('.canvas-container').getBoundingClientRect()
  return [...document.querySelectorAll('.canvas-content > .rendered-component')].map((element) => {
    const box = element.getBoundingClientRect()
    return {
      id: element.dataset.componentId,
      left: element.style.left,
      top: element.style.top,
      control: Boolean(element.querySelector(':scope > .button-component')),
      hidden: getComputedStyle(element).visibility === 'hidden',
      near: box.left < view.right + margin && box.right > view.left - margin && box.top < view.bottom + margin && box.bottom > view.top - margin
    }
  })
}

// Every node drawn and each near the view showing its control.
function drawnAsStored(count) {
  const store = window.store()
  const ids = store.canvasComponents.map((node) => node.id)
  const shown = [...document.querySelectorAll('.canvas-content > .rendered-component')]
  if (count !== undefined && ids.length !== count) return false
  if (shown.length !== ids.length || shown.some((element, at) => element.dataset.componentId !== ids[at])) return false
  const view = document.querySelector('.canvas-container').getBoundingClientRect()
  return shown.every((element) => {
    const box = element.getBoundingClientRect()
    const inView = box.left < view.right && box.right > view.left && box.top < view.bottom && box.bottom > view.top
    return !inView || (element.querySelector(':scope > .button-component') && getComputedStyle(element).visibility !== 'hidden')
  })
}

function openWindow(opened) {
  const store = window.store()
  store.$reset()
  store.canvasList.push(opened)
  store.switchCanvas(opened.id)
}

test('a large window opened is drawn whole, the controls of the nodes far from the view mounted over several turns once the canvas is scrolled to them', async () => {
  const page = await openEditor()
  const opened = await largeWindow()
  await page.evaluate(openWindow, opened)
  await page.waitForFunction(drawnAsStored, COLUMNS * ROWS)
  // a margin past the 300 px within which a node counts as near, for borders and rounding
  const nodes = await page.evaluate(drawnNodes, 350)
  const far = nodes.filter((node) => !node.near)
  assert.ok(far.length > COLUMNS * ROWS / 2, `${far.length} of the nodes far from the view`)
  assert.deepEqual(far.filter((node) => node.control || !node.hidden).map((node) => node.id), [], 'far nodes are hidden and leave their control unmounted')
  assert.equal(await page.locator('.component-loading').count(), 0, 'no node tells of a loading that is not under way')

  await page.evaluate(() => {
    const content = document.querySelector('.canvas-content')
    const mounted = () => content.querySelectorAll('.button-component').length
    window.mountedCounts = [mounted()]
    new MutationObserver(() => window.mountedCounts.push(mounted())).observe(content, { childList: true, subtree: true })
    const container = document.querySelector('.canvas-container')
    container.scrollLeft = container.scrollWidth
    container.scrollTop = container.scrollHeight
  })
  await page.waitForFunction(drawnAsStored)
  const counts = await page.evaluate(() => window.mountedCounts)
  const [before, after] = [counts[0], counts.at(-1)]
  assert.ok(after - before > 20, JSON.stringify(counts))
  assert.ok(counts.some((count) => count > before && count < after), `mounted in one go: ${JSON.stringify(counts)}`)
  const last = page.locator(`.canvas-content > [data-component-id="node-${COLUMNS * ROWS - 1}"]`)
  await last.locator('.ov-button-control').click()
  await page.waitForFunction(() => window.store().selectedComponentId === 'node-599')

  // scrolled back, the controls mounted stay
  await page.evaluate(() => { document.querySelector('.canvas-container').scrollTop = 0 })
  await page.waitForSelector('[data-component-id="node-599"].out-of-view', { state: 'attached' })
  assert.equal(await last.locator('.button-component').count(), 1)
  await page.close()
})

// Each edit is made in the turn in which `when` first holds of the nodes
// drawn so far, while the window is still being drawn.
const EDITS_WHILE_DRAWN = [
  {
    name: 'a far node drawn without its control moved into the view',
    when: 'far-drawn',
    edit: (store) => store.updateComponentStyle('node-19', { left: '40px', top: '60px' })
  },
  {
    name: 'a node drawn deleted and one not drawn yet deleted',
    when: 'some-drawn',
    edit: (store) => {
      store.deleteComponent('node-1')
      store.deleteComponent('node-598')
    }
  },
  {
    name: 'a node added, a node moved, and both undone',
    when: 'some-drawn',
    edit: (store) => {
      store.addComponent({ id: 'added', type: 'ov-button', props: { datas: {} }, style: { left: '200px', top: '200px', width: '100px', height: '32px' } })
      store.updateComponentStyle('node-0', { left: '400px' })
      store.undo()
      store.undo()
    }
  }
]

for (const { name, when, edit } of EDITS_WHILE_DRAWN) {
  test(`a window edited while it is drawn in turns ends drawn as it stands: ${name}`, async () => {
    const page = await openEditor()
    const opened = await largeWindow()
    await page.evaluate(({ opened, when, edit }) => {
      const content = document.querySelector('.canvas-content')
      const run = new Function('store', `(${edit})(store)`)
      const total = opened.components.length
      window.editedWhileDrawn = null
      const observer = new MutationObserver(() => {
        const ids = [...content.querySelectorAll(':scope > .rendered-component')].map((element) => element.dataset.componentId)
        const ready = when === 'far-drawn' ? ids.includes('node-19') : ids.length > 0
        if (!ready || ids.length >= total) return
        observer.disconnect()
        run(window.store())
        window.editedWhileDrawn = ids.length
      })
      observer.observe(content, { childList: true })
      const store = window.store()
      store.$reset()
      store.canvasList.push(opened)
      store.switchCanvas(opened.id)
    }, { opened, when, edit: edit.toString() })
    await page.waitForFunction(() => window.editedWhileDrawn !== null)
    await page.waitForFunction(drawnAsStored)
    const { stored, edited } = await page.evaluate(() => ({
      stored: window.store().canvasComponents.map((node) => ({ id: node.id, left: node.style.left, top: node.style.top })),
      edited: window.editedWhileDrawn
    }))
    assert.ok(edited < opened.components.length, `edited with ${edited} nodes drawn`)
    const shown = await page.evaluate(drawnNodes, 0)
    assert.deepEqual(shown.map(({ id, left, top }) => ({ id, left, top })), stored)
    if (when === 'far-drawn') assert.deepEqual(shown.find((node) => node.id === 'node-19'), { id: 'node-19', left: '40px', top: '60px', control: true, hidden: false, near: true })
    await page.close()
  })
}

test('a window shown after a large one starts again from small shares, whatever the nodes drawn last cost there', async () => {
  const page = await openEditor()
  const opened = await largeWindow()
  await page.evaluate(openWindow, opened)
  await page.waitForFunction(drawnAsStored, COLUMNS * ROWS)
  const shares = await page.evaluate(async (config) => {
    const store = window.store()
    const components = Array.from({ length: 300 }, (_, i) => ({
      id: `near-${i}`, type: 'ov-button', props: { datas: { ...config, id: `near-${i}` } },
      style: { left: `${(i % 20) * 30}px`, top: `${Math.floor(i / 20) * 30}px`, width: '20px', height: '20px' }
    }))
    store.canvasList.push({ id: 'canvas-near', name: 'near', fileName: 'near', components, canvasSize: { width: 800, height: 600 }, canvasStyle: {} })
    const content = document.querySelector('.canvas-content')
    const counts = []
    const drawn = () => content.querySelectorAll(':scope > .rendered-component[data-component-id^="near-"]').length
    const observer = new MutationObserver(() => {
      if (counts.at(-1) !== drawn()) counts.push(drawn())
    })
    observer.observe(content, { childList: true })
    store.switchCanvas('canvas-near')
    await new Promise((resolve) => {
      const check = () => (drawn() === components.length ? resolve() : requestAnimationFrame(check))
      check()
    })
    observer.disconnect()
    return counts.map((count, at) => count - (counts[at - 1] ?? 0))
  }, (await import('../../../src/components/library/basic/button/config.js')).default.setStyle)
  assert.ok(shares[0] <= 16 && shares[1] <= 16, JSON.stringify(shares))
  await page.close()
})

// Nodes as an older or hand-edited file has them, a member missing or holding
// a value its control does not know: each is drawn and its editor opens with
// no error on the page, and the node keeps what it held.
const ODD_NODES = [
  { id: 'ov-progress-00000001', type: 'ov-progress', datas: { percentage: 30, type: 'circle' }, control: '.el-progress', editor: '.progressstyle' },
  { id: 'ov-slider-00000001', type: 'ov-slider', datas: { value: 40, placement: 'middle' }, control: '.el-slider', editor: '.sliderstyle' }
]

test('nodes with missing or unknown props are drawn and edited without an error, keeping what they held', async () => {
  const page = await openEditor()
  for (const [at, { id, type, datas, control, editor }] of ODD_NODES.entries()) {
    await page.evaluate(([i, t, d, top]) => {
      const store = window.store()
      store.addComponent({ id: i, type: t, props: { datas: d }, style: { left: '20px', top: `${top}px`, width: '200px', height: '60px' } })
      store.selectComponent(i)
    }, [id, type, datas, 20 + at * 80])
    await page.waitForSelector(`[data-component-id="${id}"] ${control}`)
    await page.waitForSelector(`.right-panel ${editor}`)
  }
  const stored = await page.evaluate((ids) => ids.map((i) => {
    const node = window.store().findComponentById(window.store().canvasComponents, i)
    return JSON.parse(JSON.stringify(node.props.datas))
  }), ODD_NODES.map((node) => node.id))
  assert.deepEqual(page.consoleErrors, [])
  assert.deepEqual([stored[0].percentage, stored[0].type, stored[1].value, stored[1].placement], [30, 'circle', 40, 'middle'])
  await page.close()
})
