import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

// One project open in two program windows: a save never replaces unseen what
// the other window, or another program, wrote to the file since this window
// last read or wrote it. A save the user asks for asks first; an auto-save
// writes nothing and says so once.
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-changed-file-'))
const projectFile = path.join(home, 'projects', 'shared.ovproject')
// a safety net far beyond any wait on a loaded machine
const BOUND = { timeout: 120000 }
let a
let b

const STORE = `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')`
const inPage = (app, body, args = []) => app.session.execute(`const store = ${STORE}; ${body}`, args)

// Clicks a button by its text among those `scope` selects, when it is there.
function clickButton(app, scope, text) {
  return app.session.execute(
    `const button = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent.trim() === arguments[1]);
     if (!button || button.disabled) return false;
     button.click(); return true`,
    [scope, text]
  )
}
const clickToolbar = (app, text) => clickButton(app, '.project-commands', text)
const questionShown = (app) => app.session.execute(
  `const dialog = document.querySelector('.file-changed-dialog');
   return Boolean(dialog && dialog.offsetParent !== null && dialog.textContent.includes(arguments[0]))`,
  [projectFile]
)
// The save `app` was asked for meets the question; the user answers `text`.
async function answerTheQuestion(app, text, what) {
  await waitFor(() => questionShown(app), { ...BOUND, what })
  assert.ok(await clickButton(app, '.file-changed-dialog', text))
  await waitFor(async () => !(await questionShown(app)), { ...BOUND, what: 'the question closed' })
}

const CANVAS = 'canvas-0000c0de'
const projectText = (name, { autoSaveMinutes = 0, nodes = [] } = {}) => JSON.stringify({
  version: '1.0.0',
  projectName: name,
  canvasList: [{ id: CANVAS, name: '窗口', fileName: 'window', components: nodes.map((id) => ({ id, type: 'span', props: {}, style: {} })), canvasSize: { width: 600, height: 400 }, canvasStyle: {} }],
  settings: { autoSave: autoSaveMinutes > 0, autoSaveInterval: autoSaveMinutes }
})
const nodesOnDisk = () => JSON.parse(fs.readFileSync(projectFile, 'utf8')).canvasList[0].components.map((n) => n.id)
const addNode = (app, id) => inPage(app, 'store.addComponent({ id: arguments[0], type: "span" })', [id])

// What the window showed, as it shows it: its toasts, and the console line of each auto-save
// that wrote nothing.
const WATCH = `
  window.__toasts = [];
  new MutationObserver((records) => {
    for (const record of records) for (const node of record.addedNodes)
      if (node.classList?.contains('el-message')) window.__toasts.push(node.textContent.trim());
  }).observe(document.body, { childList: true });
  window.__autoSavesUnwritten = 0;
  const error = console.error;
  console.error = (...args) => {
    if (args[0] === '自动保存项目失败:') window.__autoSavesUnwritten += 1;
    error(...args);
  };`
const toastsWith = async (app, words) => (await app.session.execute('return window.__toasts')).filter((t) => t.includes(words))
const autoSavesUnwritten = (app) => app.session.execute('return window.__autoSavesUnwritten')

async function openProject(app) {
  const before = await app.session.execute('return window.__toasts.length')
  assert.ok(await clickToolbar(app, '打开'))
  await waitFor(async () => (await app.session.execute('return window.__toasts.slice(arguments[0])', [before])).some((t) => t.startsWith('已成功加载项目')), { ...BOUND, what: 'the project opened' })
}

before(async () => {
  fs.mkdirSync(path.dirname(projectFile))
  fs.writeFileSync(projectFile, projectText('共享'))
  // every open dialog answers the project; B's save-as dialog is never reached
  const answers = path.join(home, 'dialog-answers.txt')
  fs.writeFileSync(answers, `${projectFile}\n`.repeat(8))
  ;[a, b] = await Promise.all(['a', 'b'].map((name) => launchApp({ dataHome: path.join(home, name), env: { ORVANE_DIALOG_ANSWERS: answers } })))
  for (const app of [a, b]) {
    await waitFor(() => inPage(app, 'return store.canvasList.length === 1'), { ...BOUND, what: 'the editor' })
    await app.session.execute(WATCH)
    await openProject(app)
  }
})
after(async () => {
  await Promise.all([a, b].filter(Boolean).map((app) => app.quit()))
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

test('a save after the other window saved asks first: cancel keeps the other\'s file, replace writes this one\'s', async () => {
  await addNode(a, 'from-a')
  assert.ok(await clickToolbar(a, '保存'))
  await waitFor(() => nodesOnDisk().includes('from-a'), { ...BOUND, what: "A's save" })

  await addNode(b, 'from-b')
  assert.ok(await clickToolbar(b, '保存'))
  await answerTheQuestion(b, '取消', "B's question")
  assert.deepEqual(nodesOnDisk(), ['from-a'])
  assert.equal(await b.session.execute('return Boolean(document.querySelector(".project-commands .unsaved-mark"))'), true)
  assert.deepEqual(await toastsWith(b, '项目保存成功'), [])

  assert.ok(await clickToolbar(b, '保存'))
  await answerTheQuestion(b, '覆盖', "B's second question")
  await waitFor(() => nodesOnDisk().includes('from-b'), { ...BOUND, what: "B's replace" })
  assert.deepEqual(nodesOnDisk(), ['from-b'])
  assert.equal((await toastsWith(b, '项目保存成功')).length, 1)
  // what B wrote is its own now: its next save asks nothing
  await addNode(b, 'from-b-again')
  assert.ok(await clickToolbar(b, '保存'))
  await waitFor(() => nodesOnDisk().includes('from-b-again'), { ...BOUND, what: "B's next save" })
  assert.equal(await questionShown(b), false)
})

// Saving turns every few hundred milliseconds: the file both windows open again says so.
test('an auto-save after the other window saved, or after another program wrote the file, writes nothing and tells once', async () => {
  fs.writeFileSync(projectFile, projectText('共享', { autoSaveMinutes: 0.005 }))
  await openProject(a)
  await openProject(b)
  await addNode(a, 'from-a')
  await waitFor(() => nodesOnDisk().includes('from-a'), { ...BOUND, what: "A's auto-save" })

  const CHANGED = '已被其他窗口或程序改动'
  const refusedAutoSaves = async (told) => {
    const before = await autoSavesUnwritten(b)
    // three auto-saves of B go by, each writing nothing
    await waitFor(async () => (await autoSavesUnwritten(b)) >= before + 3, { ...BOUND, what: "B's auto-saves" })
    assert.equal((await toastsWith(b, CHANGED)).length, told)
    assert.equal(await questionShown(b), false)
  }
  await addNode(b, 'from-b')
  await refusedAutoSaves(1)
  assert.deepEqual(nodesOnDisk(), ['from-a'])

  // B replaces it; then another program writes the file
  assert.ok(await clickToolbar(b, '保存'))
  await answerTheQuestion(b, '覆盖', "B's question")
  await waitFor(() => nodesOnDisk().includes('from-b'), { ...BOUND, what: "B's replace" })
  fs.writeFileSync(projectFile, projectText('别的程序', { nodes: ['from-another-program'] }))
  await addNode(b, 'from-b-later')
  await refusedAutoSaves(2)
  assert.deepEqual(nodesOnDisk(), ['from-another-program'])

  // and a save the user asks for asks; cancelled, the other program's file stays
  assert.ok(await clickToolbar(b, '保存'))
  await answerTheQuestion(b, '取消', "B's question about the other program's file")
  assert.deepEqual(nodesOnDisk(), ['from-another-program'])
})
