// The development folder in the real window: one only typed is picked once
// in the folder dialog, starting there, before the sample is written into it,
// and the program still writes into it after a restart without asking again.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-dev-folder-'))
const devFolder = path.join(home, 'my components')
const sample = path.join(devFolder, 'ov-sample-component')
const answers = path.join(home, 'dialog-answers.txt')
const askedDialogs = () => fs.readFileSync(`${answers}.asked`, 'utf8').trim().split('\n').map((line) => JSON.parse(line))
let app

after(async () => {
  await app?.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

const call = (cmd, args) => app.session.executeAsync(
  `const done = arguments[arguments.length - 1];
   window.__ORVANE_INTERNALS__.invoke(arguments[0], arguments[1]).then(() => done('written'), (e) => done(String(e)))`,
  [cmd, args]
)

const clickFirst = (selector) => app.session.execute(
  'const el = document.querySelector(arguments[0]); if (!el) return false; el.click(); return true',
  [selector]
)

test('a typed development folder is picked once in the folder dialog, and stays writable after a restart', async () => {
  fs.mkdirSync(devFolder)
  // the user picks the folder typed when the dialog asks
  fs.writeFileSync(answers, `${devFolder}\n`)
  app = await launchApp({ dataHome: home, env: { ORVANE_DIALOG_ANSWERS: answers } })
  await waitFor(() => app.session.execute('return document.querySelector("#app").children.length > 0'), { what: 'the UI to mount' })
  // the folder as a user typed and saved it in the settings of an earlier version
  await app.session.execute(
    `localStorage.setItem('orvane_dev_config', JSON.stringify({ devDirectory: arguments[0], fileWatchEnabled: false, wsPort: 3001 }));
     location.hash = '#/component-manager'`,
    [devFolder]
  )
  await waitFor(() => clickFirst('.dev-settings-button'), { what: 'the settings button' })
  await waitFor(() => clickFirst('.external-dev-dialog .create-sample'), { what: 'the sample button' })
  await waitFor(() => fs.existsSync(path.join(sample, 'index.vue')), { what: 'the sample written' })
  assert.deepEqual(askedDialogs(), [{ kind: 'folder', title: '选择组件开发目录', startFolder: devFolder }])
  const beside = path.join(home, 'beside.txt')
  assert.equal(await call('write_text_file', { filePath: beside, content: 'x' }), `写入文件失败: 拒绝写入未在文件对话框中选择的位置: ${beside}`)

  await app.quit({ keepData: true })
  app = await launchApp({ dataHome: home, env: { ORVANE_DIALOG_ANSWERS: answers } })
  assert.equal(await call('write_text_file', { filePath: path.join(sample, 'notes.md'), content: 'later' }), 'written')
  assert.equal(fs.readFileSync(path.join(sample, 'notes.md'), 'utf8'), 'later')
  assert.equal(askedDialogs().length, 1)
})
