import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import http from 'node:http'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bridge-checks-'))
let app

before(async () => { app = await launchApp({ dataHome: home }) })
after(async () => {
  await app?.quit({ keepData: true })
  fs.rmSync(home, { recursive: true, force: true })
})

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

test('a page of another origin is refused application commands', async () => {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' })
    res.end('<!doctype html><title>foreign</title>')
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  try {
    await app.session.cmd('POST', '/url', { url: `http://127.0.0.1:${server.address().port}/` })
    const file = path.join(home, 'foreign.txt')
    const outcome = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__ORVANE_INTERNALS__.invoke('write_text_file', { filePath: arguments[0], content: 'x' })
         .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e) }))`,
      [file]
    )
    assert.deepEqual(outcome, { ok: false, e: 'Command write_text_file not allowed by ACL' })
    assert.equal(fs.existsSync(file), false)
  } finally {
    await new Promise((r) => server.close(r))
  }
})
