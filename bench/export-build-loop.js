// The whole loop through the real window under Xvfb, driven through
// WebKitWebDriver as a user goes: start the program, open a design, " 导出Vue项目 ",
// export and build, and the copied dist rendered in Chromium. The baseline is
// the bare commands on the same exported project: npm install from the same
// npm cache, then vite build. Each round has a first build (the program's
// node_modules cache empty, as the bare install always is), a later build
// (that cache filled by an earlier run) and the bare commands, in an order
// that turns round by round; medians with their spread.
// During each program run the web process's processor time is read from /proc
// while the native build runs, and again while the finished dialog sits idle.
// Run: node bench/export-build-loop.js [runs] (after ./scripts/build.sh; npm's
// cache is filled by the untimed first run).
import { spawn, execFileSync } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp, processorTicks } from '../ui/tests/e2e/support/webdriver.js'
import { launchChromium } from '../ui/tests/e2e/support/chromium.js'
import { serveStatic } from '../ui/tests/e2e/support/static-server.js'
import { buttonDesignText } from '../ui/tests/e2e/support/buttonDesign.js'

const RUNS = Number(process.argv[2]) || 5
const PROJECT = 'orvane-export'
const BUTTON_ID = 'ov-button-loop0001'
const LOOP_TIMEOUT = 900000
const IDLE_SPAN = 10000
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim())

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-loop-bench-'))
// One temporary root for every program run: its node_modules cache is filled
// by the first run, as it is for a user's second build.
const tempRoot = path.join(home, 'tmp')
fs.mkdirSync(tempRoot)
// A temporary root of its own for each first build: its node_modules cache is empty.
const coldRoot = (run) => {
  const root = path.join(home, `tmp-cold-${run}`)
  fs.mkdirSync(root)
  return root
}
const projectFile = path.join(home, 'loop.ovproject')
const exportedZip = path.join(home, `${PROJECT}.zip`)

fs.writeFileSync(projectFile, buttonDesignText({ buttonId: BUTTON_ID, canvasId: 'canvas-loop0001', buttonText: '循环', projectName: 'loop' }))

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}
const spread = (xs) => `${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)}`

// Processor ticks (user + system) of the program's web processes.
const webProcessTicks = (app) => processorTicks(app.processes().filter((pid) => {
  try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces') } catch { return false }
}))
// The program's own process, found once and then judged by its own state:
// the kernel does not promise that its lists of children are whole while
// processes start and end, as npm's do all through a build.
const isProgram = (pid) => {
  try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'orvane' } catch { return false }
}
const programGone = (app) => {
  app.programPid ??= app.processes().find(isProgram)
  if (!app.programPid) return true
  try {
    return /^\S+ \(.*\) [ZX]/.test(fs.readFileSync(`/proc/${app.programPid}/stat`, 'utf8'))
  } catch {
    return true
  }
}
class ProgramGone extends Error {}
// Waits for a state as the tests do, and gives up at once when the program has ended.
async function until(app, check, { timeout = 15000, interval = 100, what }) {
  const end = Date.now() + timeout
  for (;;) {
    if (programGone(app)) throw new ProgramGone(`the program ended while waiting for ${what}`)
    try {
      const value = await check()
      if (value) return value
    } catch { /* the page may be busy; look again */ }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, interval))
  }
}
const coreShare = (ticks, ms) => (100 * ticks) / TICKS_PER_SECOND / (ms / 1000)

// The steps of one program run, in seconds: the page's from the bench's own
// clock, the native ones from the stamps of the program's log lines (the
// first line of each mark).
const NATIVE_MARKS = [
  ['archive written', 'Blob已保存到临时文件'],
  ['unpacked', 'ZIP文件解压完成'],
  ['build asked', '开始构建Vue项目'],
  ['modules in place', '开始构建项目...'],
  ['vite built', 'Vue项目构建完成']
]
function nativeStamps(log) {
  const stamps = {}
  for (const line of log.split('\n')) {
    const at = /^(\d{4}-\d\d-\d\dT[\d:.]+Z) /.exec(line)
    if (!at) continue
    for (const [name, text] of NATIVE_MARKS) if (!(name in stamps) && line.includes(text)) stamps[name] = Date.parse(at[1])
  }
  return stamps
}
const STEPS = ['editor up', 'design open', 'export dialog', 'export in the page', 'unpack', 'to the build', 'node_modules', 'vite build', 'dist saved', 'dist rendered']
function stepTimes(page, native) {
  const at = (name) => native[name] ?? NaN
  return {
    'editor up': page.editor - page.start,
    'design open': page.opened - page.editor,
    'export dialog': page.confirmed - page.opened,
    'export in the page': at('archive written') - page.confirmed,
    unpack: at('unpacked') - at('archive written'),
    'to the build': at('build asked') - at('unpacked'),
    node_modules: at('modules in place') - at('build asked'),
    'vite build': at('vite built') - at('modules in place'),
    'dist saved': page.answered - at('vite built'),
    'dist rendered': page.rendered - page.answered
  }
}

function clickScript(scope, text) {
  return [
    `const b = [...document.querySelectorAll(arguments[0] + ' button')].find((x) => x.textContent.trim() === arguments[1]);
     if (!b || b.disabled) return false; b.click(); return true`,
    [scope, text]
  ]
}

async function programRun(browser, run, root) {
  const chosen = path.join(home, `builds-${run}`)
  fs.mkdirSync(chosen)
  const answers = path.join(home, `answers-${run}.txt`)
  fs.writeFileSync(answers, `${projectFile}\n${chosen}\n`)
  const dataHome = fs.mkdtempSync(path.join(home, 'profile-'))
  const start = performance.now()
  const marks = { start: Date.now() }
  const app = await launchApp({ dataHome, env: { ORVANE_DIALOG_ANSWERS: answers, TMPDIR: root } })
  try {
    const inPage = (body, args = []) => app.session.execute(body, args)
    const click = (scope, text) => inPage(...clickScript(scope, text))
    const store = `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')`
    const dialog = '.vue-project-export-dialog'
    const lines = () => inPage(`return [...document.querySelectorAll('${dialog} .build-log-line')].map((l) => l.textContent)`)
    await until(app, () => inPage(`return ${store}.canvasList.length === 1`), { timeout: 60000, what: 'the editor' })
    marks.editor = Date.now()
    await until(app, () => click('.project-commands', '打开'), { timeout: 60000, what: 'the open command' })
    await until(app, () => inPage(`return ${store}.canvasList[0]?.id === 'canvas-loop0001'`), { timeout: 60000, what: 'the design' })
    marks.opened = Date.now()
    await until(app, () => click('.project-toolbar-right', '导出Vue项目'), { timeout: 60000, what: 'the export command' })
    await until(app, () => inPage(`return !!document.querySelector('${dialog} .build-after-export')`), { timeout: 60000, what: 'the build switch' })
    await inPage(`document.querySelector('${dialog} .build-after-export').click()`)
    await until(app, () => click(dialog, '确认导出'), { what: 'the confirm button' })
    marks.confirmed = Date.now()

    // the native build: from the builder's own start step to its end
    await until(app, async () => (await lines()).includes('开始构建...'), { timeout: LOOP_TIMEOUT, interval: 250, what: 'the build to start' })
    const buildStart = { at: performance.now(), ticks: webProcessTicks(app) }
    await until(app, async () => (await lines()).includes('构建完成'), { timeout: LOOP_TIMEOUT, interval: 1000, what: 'the build to end' })
    const build = coreShare(webProcessTicks(app) - buildStart.ticks, performance.now() - buildStart.at)
    console.log(`run ${run}: web process ${build.toFixed(1)} % of one core over the ${((performance.now() - buildStart.at) / 1000).toFixed(0)} s of the native build`)
    const saved = path.join(chosen, `${PROJECT}_dist`)
    await until(app, async () => (await lines()).includes(`构建成功: ${saved}`), { timeout: LOOP_TIMEOUT, interval: 250, what: 'the result' })
    marks.answered = Date.now()

    const site = await serveStatic(saved)
    try {
      const page = await browser.newPage()
      await page.goto(`${site.url}/#/`)
      await page.waitForSelector(`#${BUTTON_ID} button`, { timeout: 60000 })
      await page.close()
    } finally {
      await site.close()
    }
    const loop = performance.now() - start
    marks.rendered = Date.now()
    const steps = stepTimes(marks, nativeStamps(app.log()))

    const idleStart = webProcessTicks(app)
    const idleAt = performance.now()
    await new Promise((resolve) => setTimeout(resolve, IDLE_SPAN))
    const idle = coreShare(webProcessTicks(app) - idleStart, performance.now() - idleAt)
    return { loop, build, idle, steps }
  } finally {
    await app.quit()
    fs.rmSync(chosen, { recursive: true, force: true })
  }
}

function timed(command, args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, CI: 'true' } })
    let errors = ''
    child.stderr.on('data', (d) => { errors += d })
    child.on('error', reject)
    child.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`${command} ${args.join(' ')} exited ${code}\n${errors}`))))
  })
}

async function bareRun(run) {
  const folder = path.join(home, `bare-${run}`)
  fs.mkdirSync(folder)
  execFileSync('bsdtar', ['-xf', exportedZip, '-C', folder])
  const project = path.join(folder, PROJECT)
  const start = performance.now()
  await timed('npm', ['install', '--prefer-offline', '--no-audit', '--no-fund'], project)
  const installed = performance.now()
  await timed(path.join(project, 'node_modules', '.bin', 'vite'), ['build'], project)
  const ms = performance.now() - start
  fs.rmSync(folder, { recursive: true, force: true })
  return { ms, install: installed - start, build: performance.now() - installed }
}

// The archive the program exported for its build stays in its temporary root.
function keepExportedArchive() {
  const uid = os.userInfo().uid
  fs.copyFileSync(path.join(tempRoot, `orvane-${uid}`, `${PROJECT}.zip`), exportedZip)
}

// A run whose program ended early is told and made again, at most twice.
let ended = 0
async function completedRun(browser, run, root = () => tempRoot) {
  for (let attempt = 0; ; attempt += 1) {
    const name = `${run}${attempt ? `-again${attempt}` : ''}`
    try {
      return await programRun(browser, name, root(name))
    } catch (error) {
      if (!(error instanceof ProgramGone) || attempt === 2) throw error
      ended += 1
      console.log(`run ${run}: ${error.message}; made again`)
    }
  }
}

const browser = await launchChromium()
try {
  await completedRun(browser, 'warm-up')
  keepExportedArchive()
  await bareRun('warm-up')
  const sides = {
    first: async (run) => {
      try {
        return await completedRun(browser, `${run}-first`, coldRoot)
      } finally {
        for (const name of fs.readdirSync(home)) if (name.startsWith('tmp-cold-')) fs.rmSync(path.join(home, name), { recursive: true, force: true })
      }
    },
    later: (run) => completedRun(browser, run),
    bare: (run) => bareRun(run)
  }
  const order = Object.keys(sides)
  const runs = { first: [], later: [], bare: [] }
  for (let run = 0; run < RUNS; run += 1) {
    for (const side of run % 2 ? [...order].reverse() : order) runs[side].push(await sides[side](run))
    const [first, later, bare] = [runs.first.at(-1), runs.later.at(-1), runs.bare.at(-1)]
    console.log(`run ${run + 1}: first build loop ${(first.loop / 1000).toFixed(1)} s, later build loop ${(later.loop / 1000).toFixed(1)} s, ` +
      `bare ${(bare.ms / 1000).toFixed(1)} s, web process ${later.build.toFixed(1)} % of a core during the build, ${later.idle.toFixed(1)} % idle`)
  }
  const program = runs.later
  const bare = runs.bare
  const seconds = (xs) => { const s = xs.map((ms) => ms / 1000); return `${median(s).toFixed(1)} s (${spread(s)})` }
  for (const side of ['first', 'later']) {
    console.log(`steps of the loop, ${side} build: ${STEPS.map((step) => `${step} ${seconds(runs[side].map((p) => p.steps[step]))}`).join(', ')}`)
  }
  console.log(`bare steps: npm install ${seconds(bare.map((b) => b.install))}, vite build ${seconds(bare.map((b) => b.build))}`)
  const bares = bare.map((b) => b.ms / 1000)
  console.log(`bare npm install + vite build ${median(bares).toFixed(1)} s (${spread(bares)})`)
  for (const [side, what] of [['first', 'first build (node_modules cache empty on both sides)'], ['later', 'later build (node_modules cache filled)']]) {
    const loops = runs[side].map((p) => p.loop / 1000)
    const ratios = runs[side].map((p, i) => p.loop / bare[i].ms)
    console.log(`whole loop through the UI, ${what}: ${median(loops).toFixed(1)} s (${spread(loops)}); ` +
      `ratio to bare ${median(ratios).toFixed(2)}× (${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)}), goal ≤ 1.2×`)
  }
  const during = program.map((p) => p.build)
  const idle = program.map((p) => p.idle)
  console.log(`editor's web process while the build runs ${median(during).toFixed(1)} % of one core (${spread(during)}), ` +
    `idle afterwards ${median(idle).toFixed(1)} % (${spread(idle)}); goal ≤ 10 %`)
  if (ended) console.log(`${ended} run(s) ended early with the program gone and were made again`)
} finally {
  await browser.close()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
}
