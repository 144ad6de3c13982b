import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchApp } from '../support/webdriver.js'

let app
before(async () => { app = await launchApp({ unreadStdout: true }) })
after(async () => { await app?.quit() })

// Each call writes a console line: far more than a pipe holds, while nobody reads it.
test('every command still answers while standard output is a full pipe nobody reads', async () => {
  await app.session.cmd('POST', '/timeouts', { script: 300000 })
  const answers = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     (async () => {
       const all = [];
       for (let round = 0; round < 6; round++) {
         const answers = await Promise.all(Array.from({ length: 3000 }, () => bridge.invoke('check_file_exists', { filePath: '/' })));
         all.push(answers.every((a) => a === true));
       }
       all.push(await bridge.invoke('check_file_exists', { filePath: '/no/such/file' }));
       done(all);
     })().catch((e) => done(String(e)))`
  )
  assert.deepEqual(answers, [true, true, true, true, true, true, false])
})
