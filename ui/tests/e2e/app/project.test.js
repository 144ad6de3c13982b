import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { clickButton as clickButtonIn } from '../support/appPage.js'
import { waitFor } from '../support/ports.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-project-'))
const projectFile = path.join(home, 'projects', 'demo.ovproject')
const answers = path.join(home, 'dialog-answers.txt')
const exportFiles = [path.join(home, 'exports', 'first.zip'), path.join(home, 'elsewhere', 'second.zip')]
// the dialog layer notes there what each dialog was asked to show
const askedDialogs = () => fs.readFileSync(`${answers}.asked`, 'utf8').trim().split('\n').map((line) => JSON.parse(line))
let app

before(async () => {
  // the save dialog answers first, then the open dialog, then the two exports' save dialogs
  fs.writeFileSync(answers, [projectFile, projectFile, ...exportFiles, ''].join('\n'))
  for (const file of exportFiles) fs.mkdirSync(path.dirname(file))
  app = await launchApp({ dataHome: home, env: { ORVANE_DIALOG_ANSWERS: answers, HOME: home } })
})
after(async () => {
  await app?.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

const STORE = `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')`

function inPage(body, args = []) {
  return app.session.execute(`const store = ${STORE}; ${body}`, args)
}

// Clicks a button by its text inside the element `scope` selects, when it is there and enabled;
// the welcome dialog may cover it.
const clickButton = (scope, text) => clickButtonIn(app.session, scope, text)
const clickToolbar = (text) => clickButton('.project-commands', text)

const readProject = () => JSON.parse(fs.readFileSync(projectFile, 'utf8'))

test('a design saved to a file opens again and saves back to that file', async () => {
  await waitFor(() => inPage('return store.canvasList.length === 1'), { what: 'the first window' })
  await inPage(`store.renameCanvas(store.currentCanvasId, '登录窗口');
    store.addComponent({ id: 'el-button-journey1', type: 'el-button', style: { left: '10px', top: '20px' } })`)

  await clickToolbar('保存')
  await waitFor(() => fs.existsSync(projectFile), { what: 'the saved file' })
  const saved = readProject()
  assert.deepEqual(Object.keys(saved), ['version', 'projectName', 'canvasList', 'settings', 'createdAt', 'updatedAt'])
  // a project without a name of its own takes the name of the file it is first saved as
  assert.equal(saved.projectName, path.basename(projectFile, '.ovproject'))
  assert.deepEqual(saved.settings, { autoSave: true, autoSaveInterval: 5 })
  assert.equal(saved.canvasList[0].name, '登录窗口')
  assert.deepEqual(
    saved.canvasList[0].components.map((n) => [n.id, n.props.buttonText, n.style.left]),
    [['el-button-journey1', 'Button', '10px']]
  )

  await inPage('store.$reset(); store.initializeDesigner()')
  await clickToolbar('打开')
  await waitFor(() => inPage(`return store.findComponentById(store.canvasComponents, 'el-button-journey1') !== null`), {
    what: 'the opened design'
  })
  assert.deepEqual(await inPage('return store.getAllCanvasInfo.map((c) => c.name)'), ['登录窗口'])
  // a design not saved yet is saved from the home folder; the open dialog starts in the project's folder
  assert.deepEqual(askedDialogs(), [
    { kind: 'save', title: '保存项目', startFolder: home },
    { kind: 'open', title: '打开项目', startFolder: path.dirname(projectFile) }
  ])
  assert.equal(await inPage('return store.currentMaxZIndex'), 1)

  await inPage(`store.addComponent({ id: 'span-journey2', type: 'span' })`)
  await clickToolbar('保存')
  await waitFor(() => readProject().canvasList[0].components.length === 2, { what: 'the second save' })
  const again = readProject()
  assert.deepEqual(
    again.canvasList[0].components.map((n) => [n.id, n.style.zIndex]),
    [['el-button-journey1', 1], ['span-journey2', 2]]
  )
  assert.equal(again.createdAt, saved.updatedAt)
})

// The host writes only where the user chose: the file saved through the dialog takes the next
// save (Ctrl+S) without asking again, while a write the page names elsewhere is refused unwritten.
test('Ctrl+S saves the chosen file again, and a write the page names elsewhere is refused', async () => {
  await inPage(`store.addComponent({ id: 'span-ctrl-s', type: 'span' })`)
  const CONTROL = '\uE009'
  await app.session.actions([{ type: 'key', id: 'keyboard', actions: [
    { type: 'keyDown', value: CONTROL }, { type: 'keyDown', value: 's' }, { type: 'keyUp', value: 's' }, { type: 'keyUp', value: CONTROL }
  ] }])
  await waitFor(() => readProject().canvasList[0].components.some((n) => n.id === 'span-ctrl-s'), { what: 'the Ctrl+S save' })
  assert.equal(askedDialogs().length, 2, 'no dialog asked for the save of the chosen file')

  const bashrc = path.join(home, '.bashrc')
  const beside = path.join(home, 'projects', 'beside.ovproject')
  fs.writeFileSync(bashrc, 'mine')
  const writes = [
    ['save_project_file', { filePath: beside, content: '{}' }, '保存文件失败: '],
    ['save_project_file_piece', { filePath: bashrc, content: 'x', first: true, last: true }, '保存文件失败: '],
    ['write_text_file', { filePath: bashrc, content: 'x' }, '写入文件失败: '],
    ['save_blob_to_file', { filePath: bashrc, blobData: [120] }, '保存Blob到文件失败: ']
  ]
  for (const [cmd, args, words] of writes) {
    const answer = await app.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__ORVANE_INTERNALS__.invoke(arguments[0], arguments[1]).then(() => done('written'), (e) => done(String(e)))`,
      [cmd, args]
    )
    assert.equal(answer, `${words}拒绝写入未在文件对话框中选择的位置: ${args.filePath}`, cmd)
  }
  assert.equal(fs.readFileSync(bashrc, 'utf8'), 'mine')
  assert.equal(fs.existsSync(beside), false)
})

// The toolbar's mark, which the close question follows, is whether the design shown is the one in the file.
test('an undo past the save marks the project unsaved, and a redo back to the saved design clears the mark', async () => {
  const marked = () => inPage(`return Boolean(document.querySelector('.project-commands .unsaved-mark'))`)
  // the file is whole before the page hears that the save ended
  await waitFor(async () => !(await marked()), { what: 'the mark gone after the save before' })
  await inPage('store.undo()')
  await waitFor(marked, { what: 'the unsaved mark after the undo' })
  await inPage('store.redo()')
  await waitFor(async () => !(await marked()), { what: 'the mark gone after the redo' })
})

// A large design goes to the host in many pieces, each written as it is sent; the file is the
// text a save in one pass writes, to the byte.
test('a large design is saved whole, every character as the page had it', async () => {
  const text = '引号"反斜杠\\ 😀 \t\u0001\u001f </script> \u2028 é'.repeat(60000)
  await inPage(`store.addComponent({ id: 'span-large', type: 'span', props: { content: arguments[0] } })`, [text])
  await clickToolbar('保存')
  const saved = () => readProject().canvasList[0].components.find((n) => n.id === 'span-large')
  await waitFor(() => saved() !== undefined, { what: 'the large save' })
  const written = fs.readFileSync(projectFile, 'utf8')
  // pieces of 2^19 characters
  assert.ok(written.length > 4 * 2 ** 19)
  assert.equal(saved().props.content, text)
  assert.equal(written, JSON.stringify(JSON.parse(written), null, 2))
  await inPage('store.undo()')
})

// Between two saves a window's text is kept while it is not shown: one shown through its tab,
// edited and left again is written as it now stands, and every window as the page has it.
test('a window shown, edited and left between two saves is written as it stands', async () => {
  const clickTab = (name) => app.session.execute(
    `const tab = [...document.querySelectorAll('.canvas-tabs .el-tabs__item')].find((t) => t.textContent.trim() === arguments[0]);
     if (!tab) return false; tab.click(); return true`, [name])
  const shown = () => inPage('return store.currentCanvas.name')
  const names = ['第二窗口', '第三窗口']
  await inPage(`const first = store.currentCanvasId;
    for (const name of arguments[0]) {
      store.switchCanvas(store.createCanvas(name));
      for (let i = 0; i < 300; i++) store.addComponent({ id: 'span-' + store.currentCanvasId + '-' + i, type: 'span', props: { content: name + i } })
    }
    store.switchCanvas(first)`, [names])
  const firstName = await shown()
  // the host notes each save that named texts it keeps in place of carrying them
  const savesLanded = () => app.log().split(`项目文件已保存: ${projectFile}\n`).length - 1
  const namedTexts = () => [...app.log().matchAll(/保存时 (\d+) 段取自内存中保留的文本/g)].map((match) => Number(match[1]))
  const save = async () => {
    const landed = savesLanded()
    await clickToolbar('保存')
    await waitFor(() => savesLanded() > landed, { what: 'the save' })
    return namedTexts().length
  }
  await save()
  assert.equal(readProject().canvasList.length, 3)
  // once the page stood idle, the host holds the texts of the two windows not shown
  const named = namedTexts().length
  await waitFor(async () => (await save()) > named && namedTexts().at(-1) === 2, { what: 'a save that names the texts the host keeps' })
  await waitFor(() => clickTab(names[0]), { what: 'the tab of the second window' })
  await waitFor(async () => (await shown()) === names[0], { what: 'the second window shown' })
  await inPage(`store.updateComponentStyle(store.canvasComponents[7].id, { left: '321px' })`)
  await clickTab(firstName)
  await waitFor(async () => (await shown()) === firstName, { what: 'the first window shown again' })
  // the third window's text still the host's; the second's was let go of once it was shown, and
  // is written afresh unless the page wrote it and handed it on while idle meanwhile
  const before = namedTexts().length
  await save()
  const [namedNow, ...more] = namedTexts().slice(before)
  assert.ok((namedNow === 1 || namedNow === 2) && !more.length, `texts named: ${namedTexts().slice(before)}`)
  assert.equal(readProject().canvasList[1].components[7].style.left, '321px')
  assert.deepEqual(readProject().canvasList, await inPage('return JSON.parse(JSON.stringify(store.canvasList))'))
  await inPage(`for (const canvas of store.canvasList.slice(1)) store.removeCanvas(canvas.id)`)
})

test('an export saves from the folder the last export went to', async () => {
  const DIALOG = '.vue-project-export-dialog'
  assert.ok(await clickButton('.project-toolbar-right', '导出Vue项目'))
  for (const file of exportFiles) {
    // the button reads "导出中..." while an export runs
    await waitFor(() => clickButton(DIALOG, '确认导出'), { what: 'the confirm button' })
    await waitFor(() => fs.existsSync(file), { what: `the archive ${file}` })
  }
  // the first export of this run knows no export folder yet and opens the home folder
  assert.deepEqual(askedDialogs().slice(2), [
    { kind: 'save', title: '导出Vue项目', startFolder: home },
    { kind: 'save', title: '导出Vue项目', startFolder: path.dirname(exportFiles[0]) }
  ])
})

// A save the page cannot finish (a value its text cannot hold, met after the first pieces went
// out) leaves the saved file as it was and nothing beside it: the page tells the host the save
// ended, and the host takes the save's partial file away.
test('a save the page cannot finish leaves the saved file whole and no partial file beside it', async () => {
  const before = fs.readFileSync(projectFile, 'utf8')
  const failures = () => inPage(`return [...document.querySelectorAll('.el-message')].filter((m) => m.textContent.includes('保存项目失败')).length`)
  const failedBefore = await failures()
  // every run of the text a slice of its own, so that pieces go out before the value that fails
  await inPage(`const now = performance.now.bind(performance); let skew = 0;
    window.__savedNow = now; performance.now = () => now() + (skew += 1000);
    store.addComponent({ id: 'span-rows', type: 'span' });
    store.addComponent({ id: 'span-count', type: 'span' });
    store.findComponentById(store.canvasComponents, 'span-rows').props.rows = Array.from({ length: 5000 }, (_, n) => 'r'.repeat(300) + n);
    store.findComponentById(store.canvasComponents, 'span-count').props.count = 1n`)
  try {
    await clickToolbar('保存')
    await waitFor(async () => (await failures()) > failedBefore, { what: 'the failed save' })
  } finally {
    await inPage('performance.now = window.__savedNow')
  }
  assert.equal(fs.readFileSync(projectFile, 'utf8'), before)
  assert.deepEqual(fs.readdirSync(path.dirname(projectFile)), [path.basename(projectFile)])
})
