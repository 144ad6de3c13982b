// An export whose chosen file cannot be written: the archive goes to the
// user's download folder under a name nothing holds, and the message names
// that file. Once with the folder the user's folder settings name, once as
// the set-up leaves a machine: a home folder with no folder settings at all.
import { test, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import JSZip from 'jszip'
import { launchApp } from '../support/webdriver.js'
import { clickButton as clickButtonIn, recordToldTexts } from '../support/appPage.js'
import { waitFor } from '../support/ports.js'

const PROJECT = 'orvane-export'
const DIALOG = '.vue-project-export-dialog'
const STORE = `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')`
let app
let home

afterEach(async () => {
  await app?.quit()
  app = null
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

// A home folder whose only answer to the save dialog is a file inside a
// regular file: no user, root included, can write there.
async function launchWithUnwritableChoice(settings) {
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-download-'))
  fs.writeFileSync(path.join(home, 'blocker'), 'a file, not a folder')
  const answers = path.join(home, 'dialog-answers.txt')
  fs.writeFileSync(answers, `${path.join(home, 'blocker', `${PROJECT}.zip`)}\n`)
  settings?.(home)
  app = await launchApp({ dataHome: home, env: { HOME: home, ORVANE_DIALOG_ANSWERS: answers } })
}

const inPage = (body, args = []) => app.session.execute(body, args)

const clickButton = (scope, text) => clickButtonIn(app.session, scope, text)

// Exports the editor's design through the toolbar's dialog; gives every toast
// and notification shown, once the export's own notice has come.
async function exportThroughDialog() {
  await waitFor(() => inPage(`return ${STORE}.canvasList.length === 1`), { what: 'the editor' })
  await recordToldTexts(app.session)
  assert.ok(await clickButton('.project-toolbar-right', '导出Vue项目'))
  await waitFor(() => clickButton(DIALOG, '确认导出'), { what: 'the confirm button' })
  await waitFor(() => inPage(`return window.__toldTexts.some((text) => text.includes('Vue项目导出成功！'))`), {
    timeout: 120000, what: 'the export to end'
  })
  return inPage('return window.__toldTexts')
}

async function assertArchiveAt(file, told) {
  const notice = told.find((text) => text.includes('项目已保存到下载文件夹: '))
  assert.ok(notice, told.join('\n'))
  assert.ok(notice.endsWith(`项目已保存到下载文件夹: ${file}`), notice)
  assert.match(notice, /无法保存到所选位置（.+）/)
  const archive = await JSZip.loadAsync(fs.readFileSync(file))
  assert.ok(archive.file(`${PROJECT}/package.json`), 'the archive holds the project')
}

test('with a download folder in the folder settings, the archive lands there beside an older one and the message names it', { timeout: 300000 }, async () => {
  await launchWithUnwritableChoice((at) => {
    fs.mkdirSync(path.join(at, 'config'), { recursive: true })
    fs.writeFileSync(path.join(at, 'config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
    fs.mkdirSync(path.join(at, 'Fetched'))
    fs.writeFileSync(path.join(at, 'Fetched', `${PROJECT}.zip`), 'an older download')
  })
  const told = await exportThroughDialog()
  const fetched = path.join(home, 'Fetched')
  await assertArchiveAt(path.join(fetched, `${PROJECT} (1).zip`), told)
  assert.equal(fs.readFileSync(path.join(fetched, `${PROJECT}.zip`), 'utf8'), 'an older download')
  assert.deepEqual(fs.readdirSync(fetched).sort(), [`${PROJECT} (1).zip`, `${PROJECT}.zip`])
})

test('without any folder settings, as the set-up leaves a machine, the archive lands in the home folder', { timeout: 300000 }, async () => {
  await launchWithUnwritableChoice()
  assert.equal(fs.existsSync(path.join(home, 'config', 'user-dirs.dirs')), false)
  const told = await exportThroughDialog()
  await assertArchiveAt(path.join(home, `${PROJECT}.zip`), told)
})
