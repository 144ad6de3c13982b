// The editor's own page in the real window is loaded once: a link of a design
// that leads to the editor's page is refused rather than reloading it away
// with the unsaved work, and a reload the user picks from the page's menu asks
// the unsaved-changes question first.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { launchEditor, DESIGN, clickFound as clickFoundIn, shownDialog as shownDialogIn } from '../support/editorWindow.js'
import { waitFor } from '../support/ports.js'

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='
// Raw links in a design's markup, which the sanitizer keeps, and where each leads.
const RAW_LINKS = [
  ['/', 'orvane://localhost/'],
  ['-', 'orvane://localhost/-'],
  ['/index.html?x', 'orvane://localhost/index.html?x']
]
// The link component's addresses.
const LINKS = ['/', 'orvane://localhost/index.html']

let app
const inPage = (script, args = []) => app.session.execute(script, args)
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: app.display }, stdio: 'pipe' }).toString().trim()

const shownDialog = (selector) => shownDialogIn(app, selector)

before(async () => {
  app = await launchEditor()
})
after(async () => {
  await app?.quit()
})

const clickFound = (findScript, args) => clickFoundIn(app, findScript, args)

const editorStays = async () => {
  assert.equal(await inPage('return window.__sameDocument === true'), true, 'the editor page never loaded again')
  assert.equal(await inPage(`return ${DESIGN}.canvasList[0].components.length`), 3)
}

test('a link of a design to the editor\'s own page, clicked in the preview, leaves the editor and its work in place', async () => {
  await inPage(`const store = ${DESIGN};
    arguments[2].forEach((href, i) => store.addComponent({ id: 'ov-link-home' + i, type: 'ov-link', style: { left: 10 + i * 120 + 'px', top: '10px' },
      props: { datas: { id: 'ov-link-home' + i, linkText: '首页' + i, href, target: '_self' } } }));
    store.addComponent({ id: 'ov-imagelist-raw1', type: 'ov-imagelist', style: { left: '10px', top: '60px', width: '300px', height: '200px' },
      props: { datas: { id: 'ov-imagelist-raw1', layout: 'list', template: 'custom',
        customTemplate: arguments[0].map(([href], i) => '<a class="raw-link" data-index="' + i + '" href="' + href + '">link ' + i + '</a> ').join(''),
        items: [{ id: 1, title: 'raw', image: arguments[1] }] } } });
    window.__sameDocument = true; return true`, [RAW_LINKS, PIXEL, LINKS])
  await clickFound("[...document.querySelectorAll('.project-toolbar-right button')].find((b) => b.textContent.trim() === '预览')")
  await waitFor(() => inPage("return document.querySelectorAll('.preview-dialog .raw-link').length === arguments[0]", [RAW_LINKS.length]), {
    what: 'the preview with the design\'s links'
  })

  const links = LINKS.map((href, i) => [`document.querySelector('.preview-dialog #ov-link-home${i}')`, href === '/' ? 'orvane://localhost/' : href])
  RAW_LINKS.forEach(([, address], i) => links.push([`document.querySelector('.preview-dialog .raw-link[data-index="${i}"]')`, address]))
  for (const [find, address] of links) {
    const refusals = app.log().split(`refused a new load of the editor's page: ${address}\n`).length
    await clickFound(find)
    await waitFor(() => app.log().split(`refused a new load of the editor's page: ${address}\n`).length > refusals, {
      what: `the refusal of ${address}`
    })
    await editorStays()
  }
})

test('a reload picked from the page\'s menu asks about the unsaved work first, and reloads once the user lets it go', async () => {
  if (await shownDialog('.preview-dialog')) {
    await clickFound("[...document.querySelectorAll('.preview-dialog .preview-footer button')].find((b) => b.textContent.trim() === '关闭')")
    await waitFor(async () => !(await shownDialog('.preview-dialog')), { what: 'the preview to close' })
  }
  const saveQuestion = "[...document.querySelectorAll('.el-message-box')].find((box) => box.offsetParent !== null && box.textContent.includes('未保存的更改'))"
  // the page's menu, on the empty canvas, where the editor shows none of its own
  const { x, y } = await inPage(`const r = document.querySelector('.canvas-area, .canvas-container').getBoundingClientRect();
    return { x: Math.round(r.right - 20), y: Math.round(r.bottom - 20) }`)
  const windowId = xdotool('search', '--onlyvisible', '--name', 'Orvane').split('\n')[0]
  const shown = xdotool('search', '--onlyvisible', '--classname', '').split('\n').length
  xdotool('mousemove', '--window', windowId, x, y)
  xdotool('click', 3)
  await waitFor(() => xdotool('search', '--onlyvisible', '--classname', '').split('\n').length > shown, { what: 'the page menu' })
  // the first item the keyboard reaches: going back and forth has nowhere to go
  xdotool('key', 'Down', 'Return')
  await waitFor(() => inPage(`return Boolean(${saveQuestion})`), { what: 'the unsaved-changes question' })
  await editorStays()

  await clickFound(`[...(${saveQuestion}).querySelectorAll('button')].find((b) => b.textContent.trim() === '不保存')`)
  await waitFor(async () => (await inPage('return window.__sameDocument === undefined && document.readyState === "complete"').catch(() => false)), {
    what: 'the page to reload'
  })
})
