// A large project in the real program's window: 40 windows of 250 library
// controls each (10,000 components), the first one also holding a table of
// 10,000 rows. Measured in the page, in interleaved runs (medians, with the
// lowest and highest):
//   - opening the file through the toolbar, to every node the canvas's view
//     shows drawn and to the first window drawn whole: the times and the
//     longest stretch the page was held (no turn of its event loop), against
//     JSON.parse of the same text in the page, and the times against that
//     parse plus a bare read of the file from a process;
//   - a return visit to the first window: the longest stretch held;
//   - a save through the toolbar, against JSON.stringify of the same document
//     in the page plus a plain write of the same bytes from this process
//     (written and flushed to disk, as the save is), a road that takes
//     neither the bridge nor the program's commands; and the longest stretch
//     the page was held while it saved;
//   - an auto-save of the project: the longest stretch held while it runs.
//
//   node bench/project-scale.js [runs] [program]     (after the build)
//
// `program` is another build's executable to measure in place of this build's
// (a build of an older revision, for runs taken in turn with this one). With
// ORVANE_BENCH_OPEN_ONLY=1 only the opening is measured (no visit, no save).
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { waitFor } from '../ui/tests/e2e/support/ports.js'
import { launchEditor } from './realWindow.js'
import { libraryDatas, median, windowOf } from './canvasWindow.js'

const RUNS = Number(process.argv[2]) || 5
const PROGRAM = process.argv[3]
const OPEN_ONLY = process.env.ORVANE_BENCH_OPEN_ONLY === '1'
const WINDOWS = 40
const PER_WINDOW = 250
const TABLE_ROWS = 10000
// The file asks for an auto-save every 3 seconds.
const AUTO_SAVE_MINUTES = 0.05

async function projectText() {
  const datas = await libraryDatas()
  const table = (await import('../ui/src/components/library/basic/table/config.js')).default.setStyle
  const canvasList = Array.from({ length: WINDOWS }, (_, w) => {
    const canvas = windowOf(PER_WINDOW, datas)
    canvas.id = `canvas-scale${String(w).padStart(3, '0')}`
    canvas.name = `窗口${w + 1}`
    canvas.fileName = `window${w + 1}`
    for (const node of canvas.components) {
      node.id = `${canvas.id}-${node.id}`
      node.props.datas.id = node.id
    }
    return canvas
  })
  const rows = Array.from({ length: TABLE_ROWS }, (_, i) => ({ id: `row-${i}`, date: '2024-01-01', name: `用户${i}`, address: `${(i % 6) + 1}年级`, checked: false }))
  canvasList[0].components.push({
    id: 'ov-table-scale', type: 'ov-table', visible: true,
    props: { datas: { ...structuredClone(table), data: rows, id: 'ov-table-scale' } },
    style: { position: 'absolute', left: '10px', top: '10px', width: '550px', height: '300px', zIndex: PER_WINDOW + 1 }
  })
  const now = new Date().toISOString()
  return JSON.stringify({ version: '1.0.0', projectName: 'scale', canvasList, settings: { autoSave: true, autoSaveInterval: AUTO_SAVE_MINUTES }, createdAt: now, updatedAt: now }, null, 2)
}

// ---- in the page

// The longest gap between two turns of a zero-delay timer: what the page
// could not answer for, a long task and its rendering together.
function startHoldProbe() {
  window.benchHold = { longest: 0, running: true }
  let last = performance.now()
  const turn = () => {
    const now = performance.now()
    window.benchHold.longest = Math.max(window.benchHold.longest, now - last)
    last = now
    if (window.benchHold.running) setTimeout(turn, 0)
  }
  setTimeout(turn, 0)
}
function stopHoldProbe() {
  window.benchHold.running = false
  return window.benchHold.longest
}

async function timedOpen(count) {
  // The ids of the nodes whose recorded box (px) meets what the canvas's
  // scrolling container shows (here: only this function goes to the page).
  function nodesInView(nodes) {
    const view = document.querySelector('.canvas-container')
    const content = view.querySelector('.canvas-content')
    const viewBox = view.getBoundingClientRect()
    const contentBox = content.getBoundingClientRect()
    const x = contentBox.left + content.clientLeft - viewBox.left
    const y = contentBox.top + content.clientTop - viewBox.top
    return nodes.filter(({ style }) => {
      const [left, top, width, height] = [style.left, style.top, style.width, style.height].map((value) => parseFloat(value))
      return x + left < view.clientWidth && y + top < view.clientHeight && x + left + width > 0 && y + top + height > 0
    }).map((node) => node.id)
  }
  const store = window.store()
  store.$reset()
  store.initializeDesigner()
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
  const start = performance.now()
  ;[...document.querySelectorAll('.project-commands button')].find((b) => b.textContent.trim() === '打开').click()
  let inView = null
  let viewDrawn = 0
  await new Promise((resolve) => {
    const check = () => {
      const drawn = document.querySelectorAll('.canvas-content > .rendered-component')
      if (store.canvasList.length > 1) {
        inView ??= nodesInView(store.currentCanvas.components)
        const ids = new Set([...drawn].map((element) => element.dataset.componentId))
        if (!viewDrawn && inView.every((id) => ids.has(id))) viewDrawn = performance.now()
      }
      if (store.canvasList.length > 1 && drawn.length === count) resolve()
      else requestAnimationFrame(check)
    }
    check()
  })
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
  const end = performance.now()
  return { whole: end - start, view: viewDrawn - start, inView: inView.length }
}

function timedParse() {
  const start = performance.now()
  JSON.parse(window.benchText)
  return performance.now() - start
}

async function visit(at) {
  const store = window.store()
  store.switchCanvas(store.canvasList[at].id)
}

// To the save written: "toolbar" clicks 保存; "auto" makes an edit and waits
// for the auto-save's turn, with the probe's longest stretch counted from
// then on. Gives the time and that stretch.
async function timedSave(road) {
  const store = window.store()
  const saved = new Promise((resolve) => {
    const seen = (event) => {
      if (event.detail.hasUnsavedChanges) return
      document.removeEventListener('project-status-changed', seen)
      resolve()
    }
    document.addEventListener('project-status-changed', seen)
  })
  if (road === 'auto') {
    const [first] = store.canvasComponents
    store.updateComponentStyle(first.id, { left: `${(parseInt(first.style.left, 10) || 0) + 1}px` })
    let early = false
    saved.then(() => { early = true })
    await new Promise((resolve) => setTimeout(resolve, 100))
    if (early) throw new Error('the auto-save came before the probe was reset')
    window.benchHold.longest = 0
  }
  const start = performance.now()
  if (road === 'toolbar') [...document.querySelectorAll('.project-commands button')].find((b) => b.textContent.trim() === '保存').click()
  await saved
  return { ms: performance.now() - start, held: window.benchHold?.longest ?? 0 }
}

// The same document the save writes, stringified; its length for the check.
function timedStringify() {
  const store = window.store()
  const canvasList = store.canvasList.__v_raw ?? store.canvasList
  const start = performance.now()
  const now = new Date()
  const content = JSON.stringify({ version: '1.0.0', projectName: 'scale', canvasList, settings: { autoSave: true, autoSaveInterval: 0.05 }, createdAt: now, updatedAt: now }, null, 2)
  return { ms: performance.now() - start, length: content.length }
}

// The bytes of the saved file written again by this process, flushed as the save flushes them.
function timedPlainWrite(bytes, filePath) {
  const start = performance.now()
  const fd = fs.openSync(filePath, 'w')
  fs.writeSync(fd, bytes)
  fs.fsyncSync(fd)
  fs.closeSync(fd)
  return performance.now() - start
}

// ---- the measurement

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-scale-bench-'))
const file = path.join(home, 'scale.ovproject')
const bareFile = path.join(home, 'bare.ovproject')
const text = await projectText()
fs.writeFileSync(file, text)
const answers = path.join(home, 'answers.txt')
fs.writeFileSync(answers, `${file}\n`.repeat(RUNS + 2))
const count = PER_WINDOW + 1
const results = { open: [], openView: [], openHeld: [], parse: [], returnHeld: [], save: [], saveHeld: [], bareSave: [], autoSaveHeld: [] }
const bareReads = []
const viewCounts = []
let app
try {
  const launched = await launchEditor({ env: { ORVANE_DIALOG_ANSWERS: answers }, ...(PROGRAM && { program: PROGRAM }) })
  app = launched.app
  const { driver } = launched
  await app.session.execute('window.benchText = arguments[0]; return true', [text])
  const until = (fn, arg, what) => waitFor(() => driver.run(fn, arg), { timeout: 300000, interval: 100, what })
  const settle = async () => {
    // until a second passes without a stretch of more than 50 ms (at most ten tries on a busy machine)
    for (let tries = 0; tries < 10; tries++) {
      await driver.run(startHoldProbe)
      await new Promise((resolve) => setTimeout(resolve, 1000))
      if ((await driver.run(stopHoldProbe)) < 50) return
    }
  }
  // The first opening loads the controls' code; it is not counted.
  for (let run = 0; run <= RUNS; run++) {
    await driver.run(startHoldProbe)
    const { whole: open, view: openView, inView } = await driver.run(timedOpen, count)
    viewCounts.push(inView)
    const openHeld = await driver.run(stopHoldProbe)
    await settle()
    const parse = await driver.run(timedParse)
    const readStart = performance.now()
    fs.readFileSync(file, 'utf8')
    if (run > 0) bareReads.push(performance.now() - readStart)
    if (OPEN_ONLY) {
      if (run === 0) continue
      for (const [key, value] of Object.entries({ open, openView, openHeld, parse })) results[key].push(value)
      console.log(`run ${run}: open ${open.toFixed(1)}, openView ${openView.toFixed(1)}, openHeld ${openHeld.toFixed(1)}, parse ${parse.toFixed(1)}; load ${os.loadavg()[0].toFixed(1)}`)
      continue
    }
    await driver.run(visit, 1)
    await until((n) => document.querySelectorAll('.canvas-content > .rendered-component').length === n, PER_WINDOW, 'the second window drawn')
    await settle()
    await driver.run(startHoldProbe)
    await driver.run(visit, 0)
    await until((n) => document.querySelectorAll('.canvas-content > .rendered-component').length === n, count, 'the first window drawn again')
    await new Promise((resolve) => setTimeout(resolve, 500))
    const returnHeld = await driver.run(stopHoldProbe)
    await settle()
    const order = run % 2 ? ['save', 'bareSave'] : ['bareSave', 'save']
    const saves = {}
    for (const name of order) {
      if (name === 'save') {
        await driver.run(startHoldProbe)
        saves.save = (await driver.run(timedSave, 'toolbar')).ms
        saves.saveHeld = await driver.run(stopHoldProbe)
      } else {
        const stringified = await driver.run(timedStringify)
        const bytes = fs.readFileSync(file)
        if (Math.abs(bytes.toString('utf8').length - stringified.length) > stringified.length / 100) throw new Error('the plain write would not write the document saved')
        saves.bareSave = stringified.ms + timedPlainWrite(bytes, bareFile)
      }
      await settle()
    }
    await driver.run(startHoldProbe)
    const autoSaveHeld = (await driver.run(timedSave, 'auto')).held
    await driver.run(stopHoldProbe)
    await settle()
    if (run === 0) continue
    for (const [key, value] of Object.entries({ open, openView, openHeld, parse, returnHeld, autoSaveHeld, ...saves })) results[key].push(value)
    console.log(`run ${run}: ${Object.entries(results).map(([key, values]) => `${key} ${values.at(-1).toFixed(1)}`).join(', ')}`)
  }
  const spread = (values) => `${median(values).toFixed(1)} ms (${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)})`
  const ratios = (a, b) => results[a].map((value, i) => value / results[b][i])
  const ratioText = (values) => `${median(values).toFixed(2)}× (${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`
  console.log(`real window, ${WINDOWS * PER_WINDOW} components in ${WINDOWS} windows and a table of ${TABLE_ROWS} rows, ${(text.length / 1e6).toFixed(1)} MB; medians of ${RUNS} runs (lowest–highest)`)
  console.log(`open to the first window drawn: ${spread(results.open)}; JSON.parse of the file ${spread(results.parse)}`)
  const toBare = (key) => ratioText(results[key].map((value, i) => value / (results.parse[i] + bareReads[i])))
  console.log(`open to the first window drawn / (JSON.parse + a bare read of the file, ${spread(bareReads)}): ${toBare('open')}; goal: drawn within 1,000 ms`)
  console.log(`open to the nodes the view shows drawn (${Math.min(...viewCounts)}–${Math.max(...viewCounts)} of ${count}): ${spread(results.openView)}, / (JSON.parse + the bare read): ${toBare('openView')}`)
  console.log(`longest stretch held while opening: ${spread(results.openHeld)} (budget 100 ms + JSON.parse: ${ratioText(results.openHeld.map((held, i) => held / (100 + results.parse[i])))})`)
  console.log(`longest stretch held while opening / 100 ms: ${ratioText(results.openHeld.map((held) => held / 100))}`)
  if (OPEN_ONLY) console.log(`load ${os.loadavg().map((n) => n.toFixed(1)).join(' ')}`)
  else {
    console.log(`longest stretch held on a return visit to the first window: ${spread(results.returnHeld)} (/ 100 ms: ${(median(results.returnHeld) / 100).toFixed(2)})`)
    console.log(`save: ${spread(results.save)}; JSON.stringify + a plain write of the bytes from a process ${spread(results.bareSave)}; ratio ${ratioText(ratios('save', 'bareSave'))} (budget 1.3×); load ${os.loadavg().map((n) => n.toFixed(1)).join(' ')}`)
    console.log(`longest stretch held during a toolbar save: ${spread(results.saveHeld)} (/ budget 50 ms: ${(median(results.saveHeld) / 50).toFixed(2)})`)
    console.log(`longest stretch held during an auto-save: ${spread(results.autoSaveHeld)} (/ budget 50 ms: ${(median(results.autoSaveHeld) / 50).toFixed(2)})`)
  }
} catch (error) {
  console.error(error)
  process.exitCode = 1
} finally {
  await app?.quit()
  fs.rmSync(home, { recursive: true, force: true })
}
