import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'

// One project open in two program windows, each saving it in pieces as its
// auto-save does, their pieces arriving in turns: the file is always one
// save whole, and both saves answer.
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-two-windows-'))
const projectFile = path.join(home, 'projects', 'shared.ovproject')
let windows = []

before(async () => {
  fs.mkdirSync(path.dirname(projectFile))
  fs.writeFileSync(projectFile, JSON.stringify({ version: '1.0.0', projectName: 'shared', canvasList: [] }))
  // each window's open dialog answers the project, which the user opens in both
  const answers = path.join(home, 'dialog-answers.txt')
  fs.writeFileSync(answers, `${projectFile}\n`)
  windows = await Promise.all(['a', 'b'].map((name) => launchApp({ dataHome: path.join(home, name), env: { ORVANE_DIALOG_ANSWERS: answers } })))
  for (const app of windows) {
    const opened = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__ORVANE_INTERNALS__.invoke('open_project_dialog', {}).then(done, (e) => done(String(e)))`
    )
    assert.equal(opened, projectFile)
  }
})
after(async () => {
  await Promise.all(windows.map((app) => app.quit()))
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

const piece = (app, args) => app.session.executeAsync(
  `const done = arguments[arguments.length - 1];
   window.__ORVANE_INTERNALS__.invoke('save_project_file_piece', arguments[0]).then((id) => done({ id }), (e) => done({ error: String(e) }))`,
  [args]
)

// The text a window saves: its own project, as long as a large one's pieces.
const projectOf = (name) => JSON.stringify({ version: '1.0.0', projectName: name, canvasList: [], filler: name.repeat(3000) }, null, 2)
const PIECES = 6

test('two windows saving one project in pieces at once leave it one save whole, and both saves answer', async () => {
  const texts = windows.map((_, at) => projectOf(`window-${at}`))
  const parts = texts.map((text) => Array.from({ length: PIECES }, (_, n) => text.slice((n * text.length) / PIECES, ((n + 1) * text.length) / PIECES)))
  const ids = []
  for (let n = 0; n < PIECES; n++) {
    for (const [at, app] of windows.entries()) {
      const args = { filePath: projectFile, content: parts[at][n], first: n === 0, last: n === PIECES - 1 }
      const answer = await piece(app, n === 0 ? args : { ...args, saveId: ids[at] })
      assert.equal(answer.error, undefined, `piece ${n} of window ${at}`)
      if (n === 0) ids[at] = answer.id
    }
  }
  const written = fs.readFileSync(projectFile, 'utf8')
  assert.ok(texts.includes(written), 'the file is one save whole')
  assert.deepEqual(fs.readdirSync(path.dirname(projectFile)), ['shared.ovproject'])
})
