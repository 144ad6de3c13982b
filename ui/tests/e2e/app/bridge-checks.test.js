import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import http from 'node:http'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { freePort, waitFor } from '../support/ports.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bridge-checks-'))
// A recording stand-in for the desktop's opener, first on the program's PATH: one line per
// start, the number of arguments and then each argument.
const bin = path.join(home, 'bin')
const opened = path.join(home, 'opened.txt')
fs.mkdirSync(bin)
fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s|%s\\n' "$#" "$*" >> '${opened}'\n`, { mode: 0o755 })
const openedLines = () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : [])

// A server of another origin: a top-level page, and a frame that tries every road to the
// bridge and reports what it found to the app page that holds it.
const FRAME = `<!doctype html><title>foreign frame</title><script>
  const file = new URLSearchParams(location.search).get('file');
  const call = JSON.stringify({ cmd: 'write_text_file', bytes: false, payload: { filePath: file, content: 'x' } });
  const attempt = (run) => { try { run(); return 'sent' } catch (e) { return e.name } };
  const handlers = window.webkit && window.webkit.messageHandlers;
  const texts = Object.getOwnPropertyNames(window).map((n) => { try { return String(window[n]) } catch { return '' } });
  parent.postMessage({ foreignFrame: {
    internals: typeof window.__ORVANE_INTERNALS__,
    channel: typeof (handlers && handlers.orvane),
    keyLike: texts.concat(document.documentElement.outerHTML).some((t) => /[0-9a-f]{64}/.test(t)),
    ownDocument: attempt(() => document.dispatchEvent(new CustomEvent('orvane-bridge-request', { detail: '1,' + call }))),
    channelPost: attempt(() => handlers.orvane.postMessage(call)),
    parentBridge: attempt(() => parent.__ORVANE_INTERNALS__.invoke('write_text_file', { filePath: file, content: 'x' })),
    parentDocument: attempt(() => parent.document.dispatchEvent(new CustomEvent('orvane-bridge-request', { detail: '1,' + call })))
  } }, '*');
</script>`
const served = []
let foreign
let app

before(async () => {
  const server = http.createServer((req, res) => {
    served.push(req.url)
    res.writeHead(200, { 'Content-Type': 'text/html' })
    res.end(req.url.startsWith('/frame') ? FRAME : '<!doctype html><title>foreign</title>')
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  foreign = { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) }
  app = await launchApp({ dataHome: home, env: { PATH: `${bin}:${process.env.PATH}` } })
})
after(async () => {
  await app?.quit({ keepData: true })
  await foreign?.close()
  fs.rmSync(home, { recursive: true, force: true })
})

const stillTheApp = async () => {
  assert.match(await app.session.url(), /^orvane:\/\/localhost\//)
  const alive = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ORVANE_INTERNALS__.invoke('check_file_exists', { filePath: '/' }).then(done, (e) => done(String(e)))`
  )
  assert.equal(alive, true)
}

// Puts an element into the app page, above everything, and clicks it as the user would.
// `opens`, when given, is the address the element's click listener opens in
// a new window (the page policy refuses handler attributes).
async function clickNew(html, opens = null) {
  await app.session.execute(
    `const holder = document.createElement('div');
     holder.innerHTML = arguments[0];
     holder.firstElementChild.id = 'e2e-target';
     holder.firstElementChild.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;padding:20px;background:#fff';
     const opens = arguments[1];
     if (opens !== null) holder.firstElementChild.addEventListener('click', () => window.open(opens, '_blank', 'noopener'));
     document.getElementById('e2e-target')?.remove();
     document.body.append(holder.firstElementChild)`,
    [html, opens]
  )
  await app.session.click(await app.session.find('#e2e-target'))
}

test('an open native dialog does not hold up other commands', async () => {
  const result = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     let dialogSettled = false;
     bridge.invoke('select_folder_dialog', { title: '选择文件夹' }).finally(() => { dialogSettled = true });
     bridge.invoke('check_file_exists', { filePath: '/' }).then((v) => done({ v, dialogSettled }))`
  )
  assert.deepEqual(result, { v: true, dialogSettled: false })
})

test('the view never leaves the app: a top-level page of another origin is refused', async () => {
  await app.session.execute('location.href = arguments[0]', [`${foreign.url}/top`])
  await waitFor(() => app.log().includes(`refused a top-level page of another origin: ${foreign.url}/top`),
    { what: 'the refusal of the foreign page' })
  await stillTheApp()
  assert.deepEqual(openedLines(), [])
})

test('a frame of another origin inside the app reaches no command and sees no key', async () => {
  // in the program's own cache folder, where a call of the app page would write
  const file = path.join(home, 'cache', 'com.orvane.app', 'from-frame.txt')
  const report = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.addEventListener('message', (e) => { if (e.data && e.data.foreignFrame) done(e.data.foreignFrame) });
     const frame = document.createElement('iframe');
     frame.src = arguments[0];
     document.body.append(frame)`,
    [`${foreign.url}/frame?file=${encodeURIComponent(file)}`]
  )
  assert.deepEqual(report, {
    internals: 'undefined',
    channel: 'undefined',
    keyLike: false,
    ownDocument: 'sent',
    channelPost: 'TypeError',
    parentBridge: 'SecurityError',
    parentDocument: 'SecurityError'
  })
  // a later call of the app's own settles after anything the frame could have sent
  await stillTheApp()
  assert.equal(fs.existsSync(file), false)
})

test('links meant for the outside open in the default browser, other schemes are refused', async () => {
  const clicked = `${foreign.url}/clicked`
  await clickNew(`<a href="${clicked}">clicked</a>`)
  await waitFor(() => openedLines().length === 1, { what: 'the clicked link to be opened' })
  assert.deepEqual(openedLines(), [`1|${clicked}`])
  await stillTheApp()

  for (const refused of ['file:///etc/passwd', 'ftp://127.0.0.1/x', 'tel:123']) {
    await clickNew('<button>open</button>', refused)
    await waitFor(() => app.log().includes(`refused to open ${refused} outside the program`), { what: `the refusal of ${refused}` })
  }
  await clickNew(`<a href="${foreign.url}/blank" target="_blank">new window</a>`)
  for (const url of ['https://example.org/docs?a=1&b=2', 'mailto:someone@example.org', 'http://127.0.0.1:1/account page']) {
    await clickNew('<button>open</button>', url)
  }
  await waitFor(() => openedLines().length === 5, { what: 'the addresses to be opened' })
  assert.deepEqual(openedLines(), [
    `1|${clicked}`,
    `1|${foreign.url}/blank`,
    '1|https://example.org/docs?a=1&b=2',
    '1|mailto:someone@example.org',
    '1|http://127.0.0.1:1/account%20page'
  ])
  assert.ok(!served.includes('/blank'), 'a new window never loads inside the program')
  await stillTheApp()
})

const DESIGN = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"
const inPage = (script, args = []) => app.session.execute(script, args)

test('a top-level page elsewhere that never answers, or cannot be reached, leaves the editor and its unsaved design in place', async () => {
  // a loopback port that takes the connection and never answers, and one where nothing listens
  const held = new Set()
  const silent = net.createServer((socket) => held.add(socket))
  await new Promise((r) => silent.listen(0, '127.0.0.1', r))
  const never = `http://127.0.0.1:${silent.address().port}/never`
  const closed = `http://127.0.0.1:${await freePort()}/closed`
  try {
    await waitFor(() => inPage(`return Boolean(document.querySelector('.app-container')) && ${DESIGN}.canvasList.length === 1`), { what: 'the editor' })
    await inPage(`window.__sameDocument = true; window.__unsaved = false;
      document.addEventListener('project-status-changed', (e) => { if (e.detail.hasUnsavedChanges) window.__unsaved = true });
      ${DESIGN}.addComponent({ id: 'el-button-stays1', type: 'el-button', style: { left: '10px', top: '10px' } })`)
    await waitFor(() => inPage('return window.__unsaved'), { what: 'the design to have unsaved changes' })
    const editorStays = async () => {
      await stillTheApp()
      assert.equal(await inPage('return window.__sameDocument'), true, 'the editor page never unloaded')
      assert.equal(await inPage(`return ${DESIGN}.canvasList[0].components.some((c) => c.id === 'el-button-stays1')`), true)
    }
    const openedBefore = openedLines().length

    for (const address of [never, closed]) {
      await inPage('location.href = arguments[0]', [address])
      await waitFor(() => app.log().includes(`refused a top-level page of another origin: ${address}`), { what: `the refusal of ${address}` })
      await editorStays()
    }
    // clicked by the user, the address goes to the default browser instead
    await clickNew(`<a href="${never}?clicked">never</a>`)
    await waitFor(() => openedLines().length === openedBefore + 1, { what: 'the clicked address to be opened' })
    assert.equal(openedLines().at(-1), `1|${never}?clicked`)
    await editorStays()
    assert.equal(await inPage("return document.querySelector('.app-container') !== null"), true)
  } finally {
    for (const socket of held) socket.destroy()
    await new Promise((r) => silent.close(r))
  }
})
