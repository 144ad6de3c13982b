// The main road: a design goes through the real export in Chromium (the UI's
// own modules, served by Vite), the program unpacks the archive with its
// extract_zip command, npm installs and vite builds the project, and the
// built application renders and answers its host API.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { startExportEditor } from '../support/exportEditor.js'
import { serveStatic } from '../support/static-server.js'
import { installDependencies, packagesRoot, run } from '../support/projectPackages.js'
import { freePort, WAIT_BOUND } from '../support/ports.js'
import { startGuideHost } from '../support/guideHost.js'

const PROJECT = 'main-road'
fs.mkdirSync(packagesRoot, { recursive: true })
const work = fs.mkdtempSync(path.join(packagesRoot, 'run-'))
let editorSite
let browser

before(async () => {
  editorSite = await startExportEditor()
  browser = editorSite.browser
})

after(async () => {
  await editorSite?.close()
  fs.rmSync(work, { recursive: true, force: true })
})

// Runs in the editor page: library nodes carry their configuration's
// defaults as `datas`, the way the design store makes them.
async function exportInPage(projectName) {
  const config = async (folder) =>
    (await import(`/src/components/library/${folder}/config.js`)).default
  const node = async (folder, id, left, top, extra = {}) => {
    const c = await config(folder)
    return {
      id,
      type: c.component,
      name: id,
      props: { datas: { ...JSON.parse(JSON.stringify(c.setStyle)), id, ...extra.datas } },
      style: { left: `${left}px`, top: `${top}px`, width: `${c.defaultSize?.width ?? 200}px`, height: `${c.defaultSize?.height ?? 40}px`, zIndex: 1 },
      children: extra.children ?? [],
      ...(extra.section ? { targetSectionId: extra.section } : {})
    }
  }
  const MEDIA_PICTURE = "data:image/svg+xml;charset=utf-8,%3Csvg xmlns='http://www.w3.org/2000/svg' width='40' height='30'%3E%3Crect width='40' height='30' fill='%231296db'/%3E%3C/svg%3E"
  const pixel = 'data:image/svg+xml,%3Csvg xmlns="http://www.w3.org/2000/svg" width="10" height="10"%3E%3Crect width="10" height="10"/%3E%3C/svg%3E'
  const eightCellKinds = {
    columns: ['text', 'input', 'button', 'tag', 'select', 'switch', 'link', 'image'].map((type) => ({ prop: type, label: type, type, config: {} })),
    data: [{ id: 1, text: '文本', input: '输入', button: '', tag: 'active', select: 'a', switch: true, link: '链接', image: pixel }]
  }
  eightCellKinds.columns[2].config = { buttons: [{ text: '编辑', action: 'edit' }] }
  eightCellKinds.columns[4].config = { options: [{ label: '甲', value: 'a' }] }
  const style = { backgroundColor: '#fafafa', opacity: 100, borderWidth: 1, borderColor: '#cccccc', borderRadius: 6 }
  const card = await node('basic/card', 'ov-card-e2e00001', 20, 20, {
    datas: { header: '登录信息' },
    children: [
      await node('basic/input', 'ov-input-e2e00001', 10, 10, { section: 'ov-card-e2e00001', datas: { placeholder: '用户名', componentName: 'username' } }),
      await node('basic/button', 'ov-button-e2e00001', 10, 60, { section: 'ov-card-e2e00001', datas: { buttonText: '</script>登录', componentName: 'loginButton' } })
    ]
  })
  const windows = [
    {
      id: 'canvas-00000001', name: '主窗口', fileName: 'home', canvasStyle: style,
      components: [
        card,
        await node('basic/select', 'ov-select-e2e00001', 360, 20),
        await node('basic/switch', 'ov-switch-e2e00001', 360, 80),
        { id: 'el-tag-e2e00001', type: 'el-tag', name: 'tag', props: {}, style: { left: '360px', top: '140px' }, children: [], content: '{{ 标签 }}' }
      ]
    },
    {
      id: 'canvas-00000002', name: '设置', fileName: 'settings', canvasStyle: { ...style, borderWidth: 0 },
      components: [
        await node('basic/checkbox', 'ov-checkbox-e2e00001', 20, 20),
        await node('basic/slider', 'ov-slider-e2e00001', 20, 80, { datas: { width: "props.width || '100%'" } }),
        await node('basic/label', 'ov-label-e2e00001', 20, 140)
      ]
    },
    { id: 'canvas-00000003', name: '主窗口', fileName: '', canvasStyle: style, components: [] },
    {
      id: 'canvas-00000004', name: '媒体', fileName: 'media', canvasStyle: style,
      components: [
        await node('basic/image', 'ov-image-e2e00001', 20, 20, { datas: { imageSrc: MEDIA_PICTURE } }),
        await node('basic/carousel', 'ov-carousel-e2e00001', 200, 20, { datas: { carouselItems: [{ id: 'a', imageUrl: MEDIA_PICTURE, alt: '甲', linkUrl: '', linkTarget: '_blank', title: '' }, { id: 'b', imageUrl: '', alt: '乙', linkUrl: '', linkTarget: '_blank', title: '' }] } }),
        await node('basic/barchart', 'ov-barchart-e2e00001', 20, 300),
        await node('basic/linechart', 'ov-linechart-e2e00001', 440, 300),
        await node('basic/imagelist', 'ov-imagelist-e2e00001', 20, 620)
      ]
    },
    {
      id: 'canvas-00000005', name: '数据', fileName: 'data', canvasStyle: style,
      components: [
        await node('basic/table', 'ov-table-e2e00001', 20, 20),
        await node('basic/tree', 'ov-tree-e2e00001', 600, 20),
        await node('basic/basictable', 'ov-basictable-e2e00001', 20, 360, { datas: eightCellKinds }),
        await node('basic/listview', 'ov-listview-e2e00001', 640, 360)
      ]
    }
  ]
  const { vueProjectExportService } = await import('/src/services/export/vueProjectExportService.js')
  await vueProjectExportService.initialize()
  const events = []
  document.addEventListener('export-progress', (e) => events.push(e.detail))
  const blob = await vueProjectExportService.exportVueProject(windows, { projectName, saveFile: false })
  const bytes = new Uint8Array(await blob.arrayBuffer())
  let binary = ''
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192))
  return { zip: btoa(binary), last: events.at(-1) }
}

// The guide's host server sets and reads the input over the page's WebSocket
// and hears the button's click.
async function driveWithGuideHost(page) {
  const port = await freePort()
  const host = await startGuideHost(port)
  try {
    const enabled = await page.evaluate((p) => window.OrvaneAPI.enableWebSocket(p), port)
    assert.equal(enabled.success, true)
    await host.waitForLine(/^用户名输入框的值: "张三"$/, 'the value read back')
    await page.waitForFunction(() => document.querySelector('#ov-input-e2e00001 input')?.value === '张三')
    await page.click('#ov-button-e2e00001 button')
    await host.waitForLine(/^事件 click 来自 loginButton$/, 'the click event')
    await page.evaluate(() => window.OrvaneAPI.disableWebSocket())
  } finally {
    host.stop()
  }
}

test('an exported design installs, builds and renders with its host API', { timeout: 900000 }, async () => {
  const editor = await editorSite.openEditor()
  const { zip, last } = await editor.evaluate(exportInPage, PROJECT)
  assert.deepEqual(last, { status: '导出完成，未保存文件', progress: 100 })
  const zipPath = path.join(work, `${PROJECT}.zip`)
  fs.writeFileSync(zipPath, Buffer.from(zip, 'base64'))

  // the program unpacks only where the user chose: the folder is picked in its folder dialog first
  const answers = path.join(work, 'dialog-answers.txt')
  fs.writeFileSync(answers, `${work}\n`)
  const app = await launchApp({ env: { ORVANE_DIALOG_ANSWERS: answers } })
  try {
    const unpacked = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__ORVANE_INTERNALS__;
       bridge.invoke('select_folder_dialog', { title: '选择文件夹' })
         .then(() => bridge.invoke('extract_zip', { zipPath: arguments[0], extractTo: arguments[1] }))
         .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }))`,
      [zipPath, work]
    )
    assert.deepEqual(unpacked, { ok: true, value: null })
  } finally {
    await app.quit()
  }
  const projectDir = path.join(work, PROJECT)
  assert.ok(fs.existsSync(path.join(projectDir, 'src/views/Home.vue')))

  await installDependencies(projectDir)
  await run(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--logLevel', 'warn'], projectDir)
  const site = await serveStatic(path.join(projectDir, 'dist'))
  try {
    const page = await browser.newPage()
    await page.goto(`${site.url}/#/`)
    await page.waitForSelector('#ov-button-e2e00001 button', { timeout: WAIT_BOUND })
    assert.match(await page.textContent('#ov-button-e2e00001'), /<\/script>登录/)
    assert.match(await page.textContent('#ov-card-e2e00001'), /登录信息/)
    assert.equal((await page.textContent('#el-tag-e2e00001')).trim(), '{{ 标签 }}')
    assert.ok(await page.isVisible('#ov-select-e2e00001'))
    assert.ok(await page.isVisible('#ov-switch-e2e00001'))
    // the card's children sit inside the card
    assert.ok(await page.$('#ov-card-e2e00001 #ov-input-e2e00001'))

    const answer = await page.evaluate(() => {
      const input = window.OrvaneAPI.getComponent('ov-input-e2e00001')
      input.setValue('你好')
      return input.getValue()
    })
    assert.equal(answer, '你好')
    await page.waitForFunction(() => document.querySelector('#ov-input-e2e00001 input')?.value === '你好')
    await driveWithGuideHost(page)

    await page.goto(`${site.url}/#/settings`)
    await page.waitForSelector('#ov-checkbox-e2e00001', { timeout: WAIT_BOUND })
    assert.ok(await page.isVisible('#ov-slider-e2e00001'))
    assert.ok(await page.isVisible('#ov-label-e2e00001'))

    await page.goto(`${site.url}/#/media`)
    await page.waitForSelector('#ov-imagelist-e2e00001 .imagelist-item', { timeout: WAIT_BOUND })
    assert.equal(await page.locator('#ov-imagelist-e2e00001 .imagelist-item').count(), 3)
    await page.waitForFunction(() => document.querySelector('#ov-image-e2e00001 img')?.complete)
    assert.ok(await page.locator('#ov-carousel-e2e00001 .carousel-image').count() > 0)
    assert.ok(await page.locator('#ov-carousel-e2e00001 .placeholder-content').count() > 0)
    // both charts are drawn: their canvases hold painted pixels, and export as pictures
    for (const id of ['ov-barchart-e2e00001', 'ov-linechart-e2e00001']) {
      await page.waitForFunction((chartId) => {
        const canvas = document.querySelector(`#${chartId} canvas`)
        if (!canvas?.width) return false
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data
        for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) return true
        return false
      }, id, { timeout: WAIT_BOUND })
      assert.match(await page.evaluate((chartId) => window.OrvaneAPI.getComponent(chartId).exportChart('jpg').slice(0, 23), id), /^data:image\/jpeg;base64,/)
    }

    // the data components draw everything from their own compiled code
    await page.goto(`${site.url}/#/data`)
    await page.waitForSelector('#ov-table-e2e00001 .el-table-v2__row', { timeout: WAIT_BOUND })
    const cells = '#ov-basictable-e2e00001 .el-table__body tr:first-child td'
    await page.waitForSelector(`${cells} img`, { timeout: WAIT_BOUND })
    for (const part of ['span', 'input', '.button-group button', '.el-tag', '.el-select', '.el-switch', 'a', 'img']) {
      assert.ok(await page.$(`${cells} ${part}`), part)
    }
    assert.match(await page.textContent('#ov-tree-e2e00001'), /根节点2/)
    assert.equal((await page.$$('#ov-listview-e2e00001 .list-item')).length, 2)
    assert.equal(await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-e2e00001').getTotalItems()), 50)

    // the second window named 主窗口 has a page and route of its own
    await page.goto(`${site.url}/#/Page`)
    await page.waitForSelector('.empty-canvas-notice', { timeout: WAIT_BOUND })

    assert.deepEqual(page.consoleErrors, [])
  } finally {
    await site.close()
  }
})
