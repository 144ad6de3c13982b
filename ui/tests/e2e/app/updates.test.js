// The self-update in the real window. The update test build is the program
// with its build-time update settings pointed at a loopback update server and
// a signing key of this build tree; the loopback stand-in is that server. The
// user sees the offer, downloads it with progress, the digest is checked, the
// update is installed beside the program and the restart goes through a signed
// stand-in updater; with a refused signature the program says why and stays open.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import crypto from 'node:crypto'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import JSZip from 'jszip'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'
import { buildDir } from '../support/paths.js'
import { startWebApi } from '../../../../testing/webapi/server.js'

const BUILD_FILE = path.join(buildDir, 'update-test', 'update-test.json')
const PROGRAM_NAME = 'orvane'
// the running program's architecture as the update service knows it, and another one
const ARCHITECTURE = process.arch === 'arm64' ? 'arm64' : 'x64'
const OTHER_ARCHITECTURE = ARCHITECTURE === 'x64' ? 'arm64' : 'x64'

let build
let signingKey
let api
let release
let archive
const runs = []

const sign = (bytes) => crypto.sign(null, Buffer.from(bytes), signingKey)

// What the update brings: the new program with its signature, a file of the
// top level and a folder of data, large enough for a download with progress.
const NEW_PROGRAM = '#!/bin/sh\necho "Orvane 9.0.0"\n'
const RELEASE_DATA = crypto.randomBytes(256 * 1024)
async function updateArchive() {
  const zip = new JSZip()
  zip.file(PROGRAM_NAME, NEW_PROGRAM)
  zip.file(`${PROGRAM_NAME}.sig`, sign(NEW_PROGRAM))
  zip.file('CHANGES.txt', '9.0.0\n')
  zip.file('data/release.bin', RELEASE_DATA)
  return zip.generateAsync({ type: 'nodebuffer', compression: 'STORE' })
}

// Stands in for the updater: records what it was started with, beside itself.
const UPDATER = '#!/bin/sh\nprintf \'%s\\n\' "$@" > "$(dirname "$0")/updater-arguments"\n'

before(async () => {
  build = fs.existsSync(BUILD_FILE) ? JSON.parse(fs.readFileSync(BUILD_FILE, 'utf8')) : {}
  if (!build.program || !fs.existsSync(build.program)) {
    throw new Error(`the update test build is missing: run "cmake --build ${buildDir} --target orvane-update-test"`)
  }
  signingKey = crypto.createPrivateKey(fs.readFileSync(build.signingKey))
  try {
    api = await startWebApi({ port: build.port })
  } catch (error) {
    throw new Error(`the update test build asks its update server at 127.0.0.1:${build.port}, which is not free (${error.message}); ` +
      'free the port or configure the build with -DORVANE_UPDATE_TEST_PORT=<another port>', { cause: error })
  }
  archive = await updateArchive()
  release = api.publishRelease({
    version_number: '9.0.0', version_name: '九点零', description: '新版本', release_notes: '更快',
    platform: 'linux', architecture: ARCHITECTURE, file: archive
  })
  // offered only to a client of another architecture
  api.publishRelease({ version_number: '9.5.0', platform: 'all', architecture: OTHER_ARCHITECTURE, file: 'not for this program' })
})

after(async () => {
  for (const run of runs) await run.app?.quit()
  await api?.close()
  for (const run of runs) fs.rmSync(run.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

// A fresh installation of the update test build, started in the real window;
// with `tempRoot` it shares that temporary folder with another installation.
async function startRun({ tempRoot } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-update-'))
  const appDir = path.join(home, 'app')
  const program = path.join(appDir, PROGRAM_NAME)
  fs.mkdirSync(appDir)
  if (!tempRoot) fs.mkdirSync(path.join(home, 'tmp'))
  fs.copyFileSync(build.program, program)
  fs.chmodSync(program, 0o755)
  const run = { home, appDir, program, tempRoot: tempRoot ?? path.join(home, 'tmp') }
  runs.push(run)
  run.app = await launchApp({ program, dataHome: home, recordExit: true, env: { TMPDIR: run.tempRoot } })
  const inPage = (script, args = []) => run.app.session.execute(script, args)
  run.inPage = inPage
  // Clicks the button of that text inside what `scope` selects (the last one shown).
  run.click = (scope, text) => waitFor(() => inPage(
    `const shown = [...document.querySelectorAll(arguments[0])].filter((e) => e.offsetParent !== null || getComputedStyle(e).position === 'fixed');
     const button = shown.flatMap((e) => [...e.querySelectorAll('button')]).reverse().find((b) => b.textContent.trim() === arguments[1]);
     if (!button || button.disabled) return false;
     button.click(); return true`, [scope, text]), { what: `the button "${text}" in ${scope}` })
  run.text = (css) => inPage('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim()).join("\\n")', [css])
  run.waitText = (css, pattern, what) => waitFor(async () => pattern.test(await run.text(css)), { what })
  await waitFor(() => inPage('return Boolean(document.querySelector(".app-container"))'), { what: 'the editor' })
  return run
}

const DESIGN = "document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')"
const MESSAGE_BOX = '.el-message-box'
const DIALOG = '.update-dialog'
const updateLog = (run) => {
  const folder = path.join(run.home, 'data', 'Orvane', 'logs')
  return fs.existsSync(folder) ? fs.readdirSync(folder).map((name) => fs.readFileSync(path.join(folder, name), 'utf8')).join('') : ''
}
const SAVE_QUESTIONS = `[...document.querySelectorAll('${MESSAGE_BOX}')].filter((box) => box.offsetParent !== null && box.textContent.includes('未保存的更改'))`
const saveQuestions = (run) => run.inPage(`return ${SAVE_QUESTIONS}.map((box) => box.textContent)`)
// The compact indicator's look; a check that runs shows first, so it is waited for.
const titleBarOffers = (run) => waitFor(async () => /has-update/.test(await run.inPage("return document.querySelector('.custom-titlebar .titlebar-update').className")),
  { what: 'the title bar to offer the update' })
const archivesIn = (folder) => fs.readdirSync(folder, { recursive: true }).filter((name) => path.basename(String(name)) === 'update.zip')
// the folders the program made in its private temporary folder for downloads and unpacking
const madeFolders = (run) => {
  const root = path.join(run.tempRoot, `orvane-${process.getuid()}`)
  return fs.existsSync(root) ? fs.readdirSync(root).filter((name) => name.startsWith('orvane_')) : []
}

test('an update is offered, downloaded with progress, checked, installed beside the program and started through the signed updater', async () => {
  api.publishUpdater({ program: UPDATER, signature: sign(UPDATER) })
  const run = await startRun()
  await run.inPage(`window.__unsaved = false;
    document.addEventListener('project-status-changed', (e) => { if (e.detail.hasUnsavedChanges) window.__unsaved = true });
    ${DESIGN}.addComponent({ id: 'el-button-update1', type: 'el-button', style: { left: '10px', top: '10px' } })`)
  await waitFor(() => run.inPage('return window.__unsaved'), { what: 'unsaved work in the editor' })

  // the automatic check after start finds the release made for this program's platform and architecture
  await run.waitText('.app-update-status .indicator-text', /^新版本 9\.0\.0$/, 'the full indicator to offer 9.0.0')
  await titleBarOffers(run)

  await run.inPage("document.querySelector('.app-update-status .indicator-trigger').click()")
  await run.waitText(`${DIALOG} .release-header h3`, /^九点零$/, 'the update dialog with the release')
  assert.match(await run.text(`${DIALOG} .release-facts`), new RegExp(`平台: linux ${ARCHITECTURE}`))

  // the download stops halfway at the server: the dialog and the indicator show where it is
  const held = api.holdDownload(release, { at: Math.floor(archive.length / 2) })
  await run.click(DIALOG, '立即更新')
  await held.reached
  await waitFor(async () => {
    const shown = Number(await run.inPage(`return document.querySelector('${DIALOG} .el-progress')?.getAttribute('aria-valuenow')`))
    return shown > 0 && shown < 100
  }, { what: 'the progress bar between 0 and 100' })
  assert.equal(await run.text(`${DIALOG} .progress-header .el-tag`), '下载中')
  assert.match(await run.text(`${DIALOG} .progress-line span:first-child`), /^[\d.]+ KB \/ [\d.]+ KB$/)
  assert.match(await run.text('.app-update-status .indicator-text'), /^下载更新 9\.0\.0 [\d.]+% \(/)
  // the archive lands in the program's private temporary folder under its own fixed name
  assert.equal(archivesIn(run.tempRoot).length, 1)
  assert.deepEqual(fs.readdirSync(run.appDir), [PROGRAM_NAME])

  held.resume()
  await run.waitText(`${DIALOG} .el-result__title`, /^下载完成$/, 'the finished download')
  assert.match(run.app.log(), new RegExp(`计算的哈希: ${release.file_hash}`))
  assert.match(run.app.log(), /文件哈希验证通过/)

  await run.click(`${DIALOG} .el-result`, '立即安装')
  await run.waitText(`${MESSAGE_BOX} .el-message-box__title`, /确认安装/, 'the install question')
  await run.click(MESSAGE_BOX, '立即安装')
  await run.waitText(`${MESSAGE_BOX} .el-message-box__title`, /更新准备完成/, 'the finished install')
  const done = await run.text(`${MESSAGE_BOX} .el-message-box__message`)
  assert.match(done, new RegExp(`新版本已安装到: ${run.appDir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`))
  assert.doesNotMatch(done, /备份位置/)
  // beside the running program, which stays as it was; the archive and the unpacked files are gone
  assert.deepEqual(fs.readdirSync(run.appDir).sort(), ['CHANGES_new.txt', 'data', PROGRAM_NAME, `${PROGRAM_NAME}_new`, `${PROGRAM_NAME}_new.sig`])
  assert.equal(fs.readFileSync(path.join(run.appDir, `${PROGRAM_NAME}_new`), 'utf8'), NEW_PROGRAM)
  assert.deepEqual(fs.readFileSync(path.join(run.appDir, 'data', 'release.bin')), RELEASE_DATA)
  assert.deepEqual(fs.readFileSync(run.program), fs.readFileSync(build.program))
  assert.deepEqual(archivesIn(run.tempRoot), [])
  assert.deepEqual(madeFolders(run), [])

  // the restart asks about the unsaved work first; closing the question keeps the program and the work
  await run.click(MESSAGE_BOX, '重启应用')
  await waitFor(async () => (await saveQuestions(run)).length === 1, { what: 'the save question' })
  await run.inPage(`${SAVE_QUESTIONS}.at(-1).querySelector('.el-message-box__headerbtn').click()`)
  await run.waitText('.el-message', /已取消重启/, 'the put-off restart to be told')
  await waitFor(async () => (await saveQuestions(run)).length === 0, { what: 'the save question to close' })
  assert.equal(await run.inPage(`return ${DESIGN}.canvasList[0].components.length`), 1)
  // the update icon finishes the installed update; this time the user lets the work go
  await run.waitText('.app-update-status .indicator-text', /^下载完成 9\.0\.0$/, 'the indicator to offer the install')
  await run.inPage("document.querySelector('.app-update-status .indicator-trigger').click()")
  await waitFor(async () => (await saveQuestions(run)).length === 1, { what: 'the save question again' })
  await run.click(MESSAGE_BOX, '不保存')
  assert.equal(await run.app.exitStatus(), 0)
  const started = await waitFor(() => fs.existsSync(path.join(run.appDir, 'updater-arguments')) &&
    fs.readFileSync(path.join(run.appDir, 'updater-arguments'), 'utf8'), { what: 'the updater to start' })
  assert.deepEqual(started.trim().split('\n'), [run.program, path.join(run.appDir, `${PROGRAM_NAME}_new`), PROGRAM_NAME])
  assert.equal(fs.readFileSync(path.join(run.appDir, 'orvane-updater'), 'utf8'), UPDATER)
  const log = updateLog(run)
  assert.match(log, /"action": "update_install_completed"/)
  assert.match(log, /"action": "restart_application"/)
  assert.doesNotMatch(log, /restart_application_error/)
})

test('a damaged download is refused by its digest, a cancel from the indicator is asked and honest, a failed retry leaves the verified archive to install, and an updater with a bad signature is refused with its cause while the program stays open', async () => {
  const forged = Buffer.from(sign(UPDATER))
  forged[0] ^= 1
  api.publishUpdater({ program: UPDATER, signature: forged })
  const damaged = Buffer.concat([archive.subarray(0, -1), Buffer.from('!')])
  api.replaceArchive(release, damaged)
  const run = await startRun()
  const indicator = () => run.text('.app-update-status .indicator-text')
  const clickIndicator = () => run.inPage("document.querySelector('.app-update-status .indicator-trigger').click()")

  // this time from the compact indicator of the title bar, which a fresh start's
  // welcome dialog holds until the user closes it
  await run.click('.welcome-dialog', '关闭')
  await waitFor(() => run.inPage("return [...document.querySelectorAll('.welcome-dialog')].every((e) => e.getClientRects().length === 0)"),
    { what: 'the welcome dialog to close' })
  await titleBarOffers(run)
  await run.inPage("document.querySelector('.custom-titlebar .titlebar-update .indicator-trigger').click()")
  await run.click(DIALOG, '立即更新')
  await run.waitText(`${DIALOG} .el-result__subtitle`, /^文件哈希验证失败，可能文件已损坏$/, 'the digest refusal')
  assert.deepEqual(archivesIn(run.tempRoot), [])
  await waitFor(() => madeFolders(run).length === 0, { what: 'the refused download folder to be removed' })
  assert.deepEqual(fs.readdirSync(run.appDir), [PROGRAM_NAME])
  await run.click(`${DIALOG} .el-result`, '关闭')
  await run.waitText('.app-update-status .indicator-text', /^下载失败，点击重试$/, 'the indicator to offer a retry')

  // the indicator downloads again; a click on it while the download runs asks before cancelling
  api.replaceArchive(release, archive)
  const held = api.holdDownload(release, { at: Math.floor(archive.length / 2) })
  await clickIndicator()
  await held.reached
  await run.waitText('.app-update-status .indicator-text', /^下载更新 9\.0\.0 /, 'the indicator to show the download')
  await clickIndicator()
  await run.click(MESSAGE_BOX, '继续下载')
  assert.match(await indicator(), /^下载更新 9\.0\.0 /)
  await clickIndicator()
  await run.click(MESSAGE_BOX, '取消下载')
  await run.waitText('.el-message', /下载已取消/, 'the cancel to be told')
  // the transfer still ends in the program; the page ignores it and the partial archive goes
  assert.equal(archivesIn(run.tempRoot).length, 1)
  held.resume()
  await waitFor(() => archivesIn(run.tempRoot).length === 0, { what: 'the cancelled archive to be removed' })
  await waitFor(() => madeFolders(run).length === 0, { what: 'the cancelled download folder to be removed' })
  await run.waitText('.app-update-status .indicator-text', /^新版本 9\.0\.0$/, 'the indicator to offer the update again')

  await clickIndicator()
  await run.click(DIALOG, '立即更新')
  await run.waitText(`${DIALOG} .el-result__title`, /^下载完成$/, 'the finished download')

  // a retry from the settings is refused by its digest: the verified archive stays, and the install takes it
  api.replaceArchive(release, damaged)
  await run.inPage(`document.querySelector('${DIALOG} .el-dialog__headerbtn').click()`)
  await waitFor(() => run.inPage(`return [...document.querySelectorAll('${DIALOG}')].every((e) => e.getClientRects().length === 0)`),
    { what: 'the update dialog to close' })
  await run.inPage("document.querySelector('.custom-titlebar .update-settings-button').click()")
  await run.click('.auto-update-settings', '查看详情')
  await run.click(DIALOG, '立即更新')
  await run.waitText(`${DIALOG} .el-result__subtitle`, /^文件哈希验证失败，可能文件已损坏$/, 'the refused retry')
  await waitFor(() => madeFolders(run).length === 1, { what: 'only the verified download folder to stay' })
  assert.equal(archivesIn(run.tempRoot).length, 1)
  await run.click(`${DIALOG} .el-result`, '立即安装')
  await run.click(MESSAGE_BOX, '立即安装')
  await run.waitText(`${MESSAGE_BOX} .el-message-box__title`, /更新准备完成/, 'the install of the verified archive')
  assert.equal(fs.readFileSync(path.join(run.appDir, `${PROGRAM_NAME}_new`), 'utf8'), NEW_PROGRAM)
  assert.deepEqual(madeFolders(run), [])
  await run.click(MESSAGE_BOX, '重启应用')

  await run.waitText(`${MESSAGE_BOX} .el-message-box__title`, /重启失败/, 'the refused restart')
  assert.match(await run.text(`${MESSAGE_BOX} .el-message-box__message`), /启动独立更新程序失败: 签名验证失败: .*orvane-updater/)
  await run.click(MESSAGE_BOX, '我知道了')
  // still open and answering; nothing that failed its check is kept or started
  assert.equal(await run.app.session.title(), 'Orvane - 桌面端UI生成工具')
  assert.equal(await run.inPage('return 1 + 1'), 2)
  assert.ok(!fs.existsSync(path.join(run.home, 'exit-status')))
  assert.deepEqual(fs.readdirSync(run.appDir).filter((name) => name.startsWith('orvane-updater') || name === 'updater-arguments'), [])
  assert.match(updateLog(run), /"action": "restart_application_error"/)
})

// The folder a verified archive was downloaded into is the session's own: a
// second program started on the same temporary folder leaves it, and once
// its program has quit without installing, the next start removes it.
test('a verified archive never installed stays while its program runs, also past a second program beside it, and goes at the next start after its program quit', async () => {
  api.replaceArchive(release, archive)
  const first = await startRun()
  await titleBarOffers(first)
  await first.inPage("document.querySelector('.app-update-status .indicator-trigger').click()")
  await first.click(DIALOG, '立即更新')
  await first.waitText(`${DIALOG} .el-result__title`, /^下载完成$/, 'the finished download')
  assert.equal(archivesIn(first.tempRoot).length, 1)
  const [kept] = madeFolders(first)

  // the editor shows once the start's clearing is done
  const second = await startRun({ tempRoot: first.tempRoot })
  assert.deepEqual(madeFolders(first), [kept])
  for (const run of [second, first]) {
    await run.app.quit()
    run.app = null
  }
  assert.deepEqual(madeFolders(first), [kept])

  const third = await startRun({ tempRoot: first.tempRoot })
  assert.deepEqual(madeFolders(first), [])
  assert.deepEqual(archivesIn(first.tempRoot), [])
  assert.match(third.app.log(), /已删除临时文件: .*orvane_/)
})
