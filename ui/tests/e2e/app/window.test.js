import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-window-'))
after(() => fs.rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }))

test('the window opens with its title, size and embedded page', async () => {
  const app = await launchApp({ dataHome })
  try {
    const { session } = app
    assert.equal(await session.title(), 'Orvane - 桌面端UI生成工具')
    assert.match(await session.url(), /^orvane:\/\/localhost\//)
    const rect = await session.windowRect()
    assert.equal(rect.width, 1050)
    assert.equal(rect.height, 800)
    await session.setWindowRect({ width: 500, height: 400 })
    const shrunk = await session.windowRect()
    assert.ok(shrunk.width >= 800 && shrunk.height >= 600, `minimum size holds: ${JSON.stringify(shrunk)}`)
    // the UI mounts once the component library is filled
    await waitFor(() => session.execute('return document.querySelector("#app").children.length > 0'), { what: 'the UI to mount' })
    const embedded = await session.execute(
      'return [...document.scripts].every(s => !s.src || s.src.startsWith("orvane://localhost/"))'
    )
    assert.equal(embedded, true)
    await session.execute('localStorage.setItem("orvane-e2e", "kept")')
  } finally {
    await app.quit({ keepData: true })
  }
})

test('local storage survives a restart', async () => {
  const app = await launchApp({ dataHome })
  try {
    assert.equal(await app.session.execute('return localStorage.getItem("orvane-e2e")'), 'kept')
  } finally {
    await app.quit({ keepData: true })
  }
})

// The canvas area ends where the property panel starts and scrolls, so every
// pixel of a 600 px wide window is reachable at the default size and the smallest.
test('the whole design window can be scrolled into view beside the panels', async () => {
  const app = await launchApp({ dataHome })
  try {
    const { session } = app
    await waitFor(() => session.execute('return !!document.querySelector(".canvas-content")'), { what: 'the canvas' })
    for (const size of [{ width: 1050, height: 800 }, { width: 800, height: 600 }]) {
      await session.setWindowRect(size)
      await waitFor(() => session.execute('return innerWidth === arguments[0]', [size.width]), { what: `a ${size.width} px wide page` })
      const seen = await session.execute(`
        const area = document.querySelector('.canvas-container')
        area.scrollLeft = area.scrollWidth
        area.scrollTop = area.scrollHeight
        const box = area.getBoundingClientRect()
        const design = document.querySelector('.canvas-content').getBoundingClientRect()
        // the scroll bars take their room from what is in view
        return { areaRight: box.right, panelLeft: document.querySelector('.right-panel').getBoundingClientRect().left,
          viewRight: box.left + area.clientLeft + area.clientWidth, viewBottom: box.top + area.clientTop + area.clientHeight,
          windowRight: design.right, windowBottom: design.bottom }`)
      assert.ok(seen.areaRight <= seen.panelLeft, `${size.width}: the canvas area ends at the panel: ${JSON.stringify(seen)}`)
      assert.ok(seen.windowRight <= seen.viewRight && seen.windowBottom <= seen.viewBottom, `${size.width}: the window's far corner is in view: ${JSON.stringify(seen)}`)
    }
  } finally {
    await app.quit({ keepData: true })
  }
})
