import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-access-'))
let app

before(async () => { app = await launchApp({ dataHome: home }) })
after(async () => {
  await app?.quit({ keepData: true })
  fs.rmSync(home, { recursive: true, force: true })
})

async function call(cmd, args = {}) {
  return app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ORVANE_INTERNALS__.invoke(arguments[0], arguments[1])
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }))`,
    [cmd, args]
  )
}

test('the title bar window calls answer in the real window', async () => {
  assert.deepEqual(await call('plugin:window|is_maximized', { label: 'main' }), { ok: true, value: false })
  assert.deepEqual(await call('plugin:window|title'), { ok: true, value: 'Orvane - 桌面端UI生成工具' })
  assert.deepEqual(await call('plugin:window|minimize', { label: 'main' }), { ok: true, value: null })
  assert.deepEqual(await call('plugin:window|is_maximized', { label: 'main' }), { ok: true, value: false })
  assert.deepEqual(await call('plugin:window|set_title', { value: 'x' }), {
    ok: false,
    error: 'Command plugin:window|set_title not allowed by ACL'
  })
})

test('the window resize notice from native code reaches a page listener', async () => {
  await app.session.execute(
    `const bridge = window.__ORVANE_INTERNALS__;
     window.__resized = [];
     const handler = bridge.transformCallback((e) => window.__resized.push(e.payload));
     return bridge.invoke('plugin:event|listen', { event: 'window-resized', target: { kind: 'Any' }, handler })`
  )
  await app.session.setWindowRect({ width: 900, height: 700 })
  const seen = await waitFor(async () => {
    const notices = await app.session.execute('return window.__resized')
    return notices.length > 0 && notices
  }, { what: 'a resize notice' })
  assert.equal(typeof seen.at(-1).width, 'number')
})

test('the file scope admits the cache folder and refuses the rest', async () => {
  const cache = path.join(home, 'cache', 'com.orvane.app')
  fs.mkdirSync(cache, { recursive: true })
  assert.deepEqual(await call('plugin:fs|exists', { path: cache }), { ok: true, value: true })
  const outside = path.join(home, 'outside.txt')
  fs.writeFileSync(outside, 'x')
  assert.deepEqual(await call('plugin:fs|exists', { path: outside }), { ok: false, error: `forbidden path: ${outside}` })
  assert.deepEqual(await call('plugin:fs|watch', { paths: [cache] }), { ok: false, error: 'Command watch not found' })
  assert.deepEqual(await call('plugin:shell|open', { path: 'https://example.org/' }), {
    ok: false,
    error: 'Command plugin:shell|open not allowed by ACL'
  })
})

test('the disk-asset scheme refuses every path with 403 and says so on the console', async () => {
  const secret = path.join(home, 'secret.txt')
  fs.writeFileSync(secret, 'not for the page')
  const outcome = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch('asset://localhost' + arguments[0]).then(async (r) => done({ status: r.status, body: await r.text() }), (e) => done({ error: String(e) }))`,
    [secret]
  )
  assert.deepEqual(outcome, { status: 403, body: '' })
  await waitFor(() => app.log().includes(`WARN asset protocol not configured to allow the path: ${secret}`), { what: 'the refusal on the console' })
})
