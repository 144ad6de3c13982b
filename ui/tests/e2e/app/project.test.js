import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-project-'))
const projectFile = path.join(home, 'projects', 'demo.ovproject')
let app

before(async () => {
  // the save dialog answers first, then the open dialog
  const answers = path.join(home, 'dialog-answers.txt')
  fs.writeFileSync(answers, `${projectFile}\n${projectFile}\n`)
  app = await launchApp({ dataHome: home, env: { ORVANE_DIALOG_ANSWERS: answers } })
})
after(async () => {
  await app?.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

const STORE = `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')`

function inPage(body, args = []) {
  return app.session.execute(`const store = ${STORE}; ${body}`, args)
}

// Clicks a toolbar button by its text; the welcome dialog may cover it.
function clickToolbar(text) {
  return app.session.execute(
    `const button = [...document.querySelectorAll('.project-commands button')].find((b) => b.textContent.trim() === arguments[0]);
     button.click(); return true`,
    [text]
  )
}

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
