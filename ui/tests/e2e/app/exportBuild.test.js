// Export and build from the editor: a design opened from a file is exported
// through the toolbar's dialog, built by real npm in the program, and copied
// into the folder the user chooses, where the built site renders.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { clickButton as clickButtonIn, recordToldTexts } from '../support/appPage.js'
import { launchChromium } from '../support/chromium.js'
import { serveStatic } from '../support/static-server.js'
import { waitFor, WAIT_BOUND } from '../support/ports.js'
import { buildDir } from '../support/paths.js'
import { buttonDesignText } from '../support/buttonDesign.js'
import { execFileSync } from 'node:child_process'

const PROJECT = 'orvane-export'
const BUTTON_ID = 'ov-button-build001'
// The program's temporary folder outlives the run: its node_modules cache is
// kept per dependency fingerprint, so only the first run installs from npm.
const tempRoot = path.join(buildDir, 'export-e2e', 'app-tmp')
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-build-'))
const projectFile = path.join(home, 'designs', 'build-demo.ovproject')
const chosen = path.join(home, 'builds')
// The slow steps of a first run on a busy machine: npm install, then vite build.
const BUILD_TIMEOUT = 900000
let app
let browser

before(async () => {
  fs.mkdirSync(tempRoot, { recursive: true })
  fs.mkdirSync(path.dirname(projectFile), { recursive: true })
  fs.mkdirSync(chosen)
  fs.writeFileSync(projectFile, buttonDesignText({ buttonId: BUTTON_ID, canvasId: 'canvas-build0001', buttonText: '<b>构建</b>按钮', projectName: 'build-demo' }))
  // the open dialog answers first, then the folder chooser of the build
  const answers = path.join(home, 'dialog-answers.txt')
  fs.writeFileSync(answers, `${projectFile}\n${chosen}\n`)
  app = await launchApp({ dataHome: home, env: { ORVANE_DIALOG_ANSWERS: answers, TMPDIR: tempRoot } })
  browser = await launchChromium()
})

after(async () => {
  await browser?.close()
  await app?.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

const STORE = `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')`
const inPage = (body, args = []) => app.session.execute(body, args)

// Clicks a button by its text inside the element `scope` selects; the welcome dialog may cover it.
const clickButton = (scope, text) => clickButtonIn(app.session, scope, text)

const DIALOG = '.vue-project-export-dialog'
const logLines = () => inPage(`return [...document.querySelectorAll('${DIALOG} .build-log-line')].map((line) => line.textContent)`)
const exportStatus = () => inPage(`return document.querySelector('${DIALOG} .export-progress-status')?.textContent ?? null`)
// Whatever animates without end while the program waits, and the loading icons with their animation.
const waitingMotion = () => inPage(
  `const endless = document.getAnimations()
     .filter((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations === Infinity)
     .map((a) => (a.animationName ?? 'animation') + ' on ' + (a.effect?.target?.getAttribute?.('class') ?? '?'));
   const icons = [...document.querySelectorAll('.is-loading')].map((icon) => getComputedStyle(icon).animationName);
   return { endless, icons }`
)

test('a design is exported, built with npm and saved as "<name>_dist" in the chosen folder', { timeout: BUILD_TIMEOUT + 120000 }, async () => {
  await waitFor(() => inPage(`return ${STORE}.canvasList.length === 1`), { what: 'the editor' })
  assert.ok(await clickButton('.project-commands', '打开'))
  await waitFor(() => inPage(`return ${STORE}.canvasList[0]?.id === 'canvas-build0001'`), { what: 'the fixture design' })

  assert.ok(await clickButton('.project-toolbar-right', '导出Vue项目'))
  await waitFor(() => inPage(`return !!document.querySelector('${DIALOG} .build-after-export')`), {
    what: 'the build controls after the environment check'
  })
  await inPage(`document.querySelector('${DIALOG} .build-after-export').click()`)
  await waitFor(() => clickButton(DIALOG, '确认导出'), { what: 'the confirm button' })

  // Nothing turns while the program waits for the export and the build: every
  // look at the page during the run finds no endless animation, and the
  // confirm button's loading icon stands still.
  const endless = new Set()
  const iconMotion = new Set()
  const look = async () => {
    const { endless: found, icons } = await waitingMotion()
    found.forEach((name) => endless.add(name))
    icons.forEach((name) => iconMotion.add(name))
  }
  await waitFor(async () => {
    await look()
    return (await exportStatus())?.startsWith('项目已保存到: ')
  }, { timeout: BUILD_TIMEOUT, interval: 100, what: 'the export to tell its steps in the dialog' })
  // npm's own output reaches the log while the build still runs
  await waitFor(async () => {
    await look()
    const running = await inPage(`return [...document.querySelectorAll('${DIALOG} button')].some((b) => b.textContent.trim() === '构建中...')`)
    return running && (await logLines()).some((line) => line.startsWith('npm build: '))
  }, { timeout: BUILD_TIMEOUT, interval: 200, what: 'npm output in the log during the build' })
  assert.deepEqual([...endless], [])
  assert.deepEqual([...iconMotion].filter((name) => name !== 'none'), [])
  // the build's progress bar is in view inside the dialog's scrolling form
  assert.ok(await inPage(`const area = document.querySelector('${DIALOG} .export-form-area').getBoundingClientRect()
    const bar = document.querySelector('${DIALOG} .build-progress .el-progress').getBoundingClientRect()
    return bar.top >= area.top && bar.bottom <= area.bottom`), 'the build progress is in view')
  assert.equal(await inPage(`return document.querySelector('${DIALOG} .export-progress .el-progress').getAttribute('aria-valuenow')`), '100')

  const saved = path.join(chosen, `${PROJECT}_dist`)
  await waitFor(async () => (await logLines()).includes(`构建成功: ${saved}`), { timeout: BUILD_TIMEOUT, interval: 500, what: 'the build to end' })
  const lines = await logLines()
  assert.ok(lines.includes(`构建结果已保存到: ${saved}`), lines.join('\n'))
  assert.ok(lines.includes('构建流程完成'))
  assert.ok(fs.existsSync(path.join(saved, 'index.html')))
  assert.ok(await inPage(`return document.querySelector('${DIALOG} .export-progress .el-progress').classList.contains('is-success')`))

  const site = await serveStatic(saved)
  try {
    const page = await browser.newPage()
    await page.goto(`${site.url}/#/`)
    await page.waitForSelector(`#${BUTTON_ID} button`, { timeout: WAIT_BOUND })
    assert.equal((await page.textContent(`#${BUTTON_ID} button`)).trim(), '<b>构建</b>按钮')
    assert.deepEqual(page.consoleErrors, [])
  } finally {
    await site.close()
  }

  assert.ok(await clickButton(DIALOG, '关闭'))
  await waitFor(() => inPage(`return !document.querySelector('${DIALOG}')`), { what: 'the dialog to go' })
})

// The dialog answers have run out: the folder chooser of this build is cancelled.
test('a build whose folder choice is cancelled says so once, leaves no temporary folder, and × closes the dialog', { timeout: BUILD_TIMEOUT + 120000 }, async () => {
  // every toast and notification that appears, kept by the page as it shows
  await recordToldTexts(app.session)
  // the temporary root outlives runs: only a folder this build made counts
  const root = path.join(tempRoot, `orvane-${process.getuid()}`)
  const buildFolders = () => fs.readdirSync(root).filter((name) => /^orvane_[A-Za-z0-9]{10}$/.test(name))
  const before = buildFolders()
  assert.ok(await clickButton('.project-toolbar-right', '导出Vue项目'))
  await waitFor(() => inPage(`return !!document.querySelector('${DIALOG} .build-after-export')`), {
    what: 'the build controls after the environment check'
  })
  await inPage(`document.querySelector('${DIALOG} .build-after-export').click()`)
  await waitFor(() => clickButton(DIALOG, '确认导出'), { what: 'the confirm button' })
  const notSaved = '构建成功，构建结果未保存: 用户取消了保存操作'
  await waitFor(async () => (await logLines()).includes(notSaved), { timeout: BUILD_TIMEOUT, interval: 500, what: 'the build to end' })
  await waitFor(() => inPage(`return window.__toldTexts.length > 0`), { what: 'the outcome to be told' })
  assert.deepEqual(await inPage('return window.__toldTexts'), [notSaved])
  // the folder is removed while the outcome is told, not before it
  await waitFor(() => buildFolders().every((name) => before.includes(name)), { timeout: 120000, what: 'the build\'s temporary folder to be removed' })

  // how the outcome looks, in both themes, for the record
  const shots = path.join(buildDir, 'export-e2e', 'screenshots')
  fs.mkdirSync(shots, { recursive: true })
  for (const theme of ['light', 'dark']) {
    if (theme === 'dark') await inPage(`document.querySelector('.custom-titlebar .theme-button').click()`)
    await waitFor(() => inPage(`return document.documentElement.classList.contains('dark') === ${theme === 'dark'}`), { what: `the ${theme} theme` })
    fs.writeFileSync(path.join(shots, `build-not-saved-${theme}.png`), Buffer.from(await app.session.screenshot(), 'base64'))
  }
  await inPage(`document.querySelector('.custom-titlebar .theme-button').click()`)

  // the dialog's × under the real pointer, on the screen
  const rect = await app.session.windowRect()
  const box = await inPage(`const r = document.querySelector('${DIALOG} .el-dialog__headerbtn').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 }`)
  execFileSync('xdotool', ['mousemove', String(Math.round(rect.x + box.x)), String(Math.round(rect.y + box.y)), 'click', '1'],
    { env: { ...process.env, DISPLAY: app.display }, stdio: 'pipe' })
  await waitFor(() => inPage(`return !document.querySelector('${DIALOG}')`), { what: 'the dialog to close by its ×' })
  assert.deepEqual(await inPage('return window.__toldTexts'), [notSaved])
})
