// The web process's memory over a long editing session in the real
// program's window: edit cycles (add a component, drag it, edit a property,
// undo, redo, delete) on a window of 40 controls, each step waiting for the
// page to draw it. The anonymous part of the proportional set size
// (Pss_Anon) of the program's web process is read after 0, 500, 1,000 and
// 2,000 cycles: its own heap, not the shared library pages whose share
// swings with other copies of the program running. Neither the page nor the
// automation driver can ask the engine for a collection, so each mark is the
// lowest of readings taken once a second over a rest of REST_SECONDS, which
// the engine's own collections fall into (a single reading may fall before
// or after one: the garbage of many cycles is tens of megabytes); the whole
// PSS is printed beside it. The figure is the growth after the first 500
// cycles, against the 20 MB budget, and the growth per cycle. A stretch
// without edits (the page only driven through the same driver) gives the
// bare drift of the same process.
//
//   node bench/memory-soak.js [cycles]     (after the build; default 2000)
import fs from 'node:fs'
import { descendants } from '../ui/tests/e2e/support/webdriver.js'
import { launchEditor } from './realWindow.js'
import { libraryDatas, openWindow, windowOf } from './canvasWindow.js'

const CYCLES = Number(process.argv[2]) || 2000
const MARKS = [0, 500, 1000, 2000].filter((n) => n <= CYCLES)
const BATCH = 25
const BUDGET_MB = 20

const REST_SECONDS = 15
const rollupOf = (pid) => {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)[1]) / 1024
  return { anon: field('Pss_Anon'), pss: field('Pss') }
}
const nameOf = (pid) => { try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() } catch { return '' } }

// ---- in the page

async function editCycles([count, datas]) {
  const store = window.store()
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
  const mouse = (target, type, x, y) => target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0, buttons: type === 'mouseup' ? 0 : 1 }))
  for (let i = 0; i < count; i++) {
    const id = store.addComponent({ type: 'ov-text', props: { datas: structuredClone(datas) }, style: { left: '40px', top: '700px', width: '100px', height: '32px' } })
    await frame()
    const element = document.querySelector(`[data-component-id="${id}"]`)
    const box = element.getBoundingClientRect()
    mouse(element, 'mousedown', box.x + 10, box.y + 10)
    for (let step = 1; step <= 5; step++) {
      mouse(document, 'mousemove', box.x + 10 + step * 8, box.y + 10 + step * 4)
      await frame()
    }
    mouse(document, 'mouseup', box.x + 50, box.y + 30)
    await frame()
    store.updateComponentProps(id, { datas: { ...store.findComponentById(store.canvasComponents, id).props.datas, text: `第${i}次` } })
    await frame()
    store.undo()
    await frame()
    store.redo()
    await frame()
    store.deleteComponent(id)
    await frame()
  }
  return store.canvasComponents.length
}

async function idleTurns(count) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
  for (let i = 0; i < count * 12; i++) await frame()
  return true
}

// ---- the measurement

let app
try {
  const launched = await launchEditor()
  app = launched.app
  const { driver } = launched
  const webProcess = descendants(process.pid).find((pid) => nameOf(pid) === 'WebKitWebProces')
  if (!webProcess) throw new Error('no web process found')
  const datas = await libraryDatas()
  await driver.run(openWindow, windowOf(40, datas))
  const rest = async () => {
    await app.session.execute('return true')
    const readings = []
    for (let second = 0; second < REST_SECONDS; second++) {
      await new Promise((resolve) => setTimeout(resolve, 1000))
      readings.push(rollupOf(webProcess))
    }
    const lowest = readings.reduce((low, reading) => (reading.anon < low.anon ? reading : low))
    pssWhole.push(lowest.pss)
    return lowest.anon
  }
  const pssWhole = []
  const idleBefore = await rest()
  await driver.run(idleTurns, 500)
  const idleAfter = await rest()
  const pss = {}
  let done = 0
  pss[0] = await rest()
  console.log(`cycle 0: ${pss[0].toFixed(1)} MB anonymous (${pssWhole.at(-1).toFixed(1)} MB in all)`)
  const start = Date.now()
  while (done < CYCLES) {
    const count = Math.min(BATCH, CYCLES - done)
    const left = await driver.run(editCycles, [count, datas.text])
    if (left !== 40) throw new Error(`the window holds ${left} nodes`)
    done += count
    if (MARKS.includes(done)) {
      pss[done] = await rest()
      console.log(`cycle ${done}: ${pss[done].toFixed(1)} MB anonymous (${pssWhole.at(-1).toFixed(1)} MB in all; ${((Date.now() - start) / 1000).toFixed(0)} s)`)
    }
  }
  const last = MARKS.at(-1)
  const growth = pss[last] - pss[500]
  console.log(`real window, web process anonymous PSS (lowest over ${REST_SECONDS} s at rest) over ${CYCLES} edit cycles: ${MARKS.map((n) => `${n}: ${pss[n].toFixed(1)} MB`).join(', ')}`)
  console.log(`growth after the first 500 cycles: ${growth.toFixed(1)} MB (/ budget ${BUDGET_MB} MB: ${(growth / BUDGET_MB).toFixed(2)}), ${((1024 * growth) / (last - 500)).toFixed(1)} kB per cycle`)
  console.log(`the same process driven without edits for the time of 500 cycles: ${(idleAfter - idleBefore).toFixed(1)} MB`)
} catch (error) {
  console.error(error)
  process.exitCode = 1
} finally {
  await app?.quit()
}
