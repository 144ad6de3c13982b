// The web process's memory over a long editing session in the real
// program's window: edit cycles (add a component, drag it, edit a property,
// undo, redo, delete) on a window of 40 controls, each step waiting for the
// page to draw it. The program is driven through the engine's remote
// inspector, which asks for two full collections at each mark (after 0, 500,
// 1,000 and 2,000 cycles); the anonymous part of the proportional set size
// (Pss_Anon) of the web process is then read once a second over
// REST_SECONDS and the lowest reading kept, once the allocator has handed the
// freed pages back: its own heap, not the shared library pages whose share
// swings with other copies of the program running. The whole PSS is printed
// beside it. The figure is the growth after the first 500 cycles, against
// the 20 MB budget, and the growth per cycle. Two baselines: the same
// process, driven for the time of 500 cycles without edits before them (the
// bare drift of the page and the engine), and the same built editor in the
// bare WebKitGTK host (bench_bare_host: no host layer, no bridge script, no
// embedded store), painted as the program paints here, driven and read the
// same way at the same time. Each run is a fresh program and a fresh bare
// host side by side; medians of the runs with their lowest and highest.
//
//   node bench/memory-soak.js [cycles] [runs]   (after the build; default 2000, 3)
import { bareHost, COLLECTIONS, launchInspectedEditor, loadAverage, REST_SECONDS, restingMemory, sideBySide, webProcessOf } from './remoteDebugSession.js'
import { libraryDatas, median, openWindow, windowOf } from './canvasWindow.js'

const CYCLES = Number(process.argv[2]) || 2000
const RUNS = Number(process.argv[3]) || 3
const MARKS = [0, 500, 1000, 2000].filter((n) => n <= CYCLES)
const BATCH = 25
const BUDGET_MB = 20
const ROADS = { program: {}, bare: bareHost() }
const spread = (values, digits = 1) => `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`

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

async function soak(run, road) {
  const editor = await launchInspectedEditor(ROADS[road])
  try {
    const webProcess = webProcessOf(editor)
    const datas = await libraryDatas()
    await editor.run(openWindow, windowOf(40, datas))
    const rest = () => restingMemory(editor, webProcess)
    const idleBefore = await rest()
    await editor.run(idleTurns, 500)
    const idleAfter = await rest()
    const marks = { 0: idleAfter }
    let done = 0
    const start = Date.now()
    while (done < CYCLES) {
      const count = Math.min(BATCH, CYCLES - done)
      const left = await editor.run(editCycles, [count, datas.text])
      if (left !== 40) throw new Error(`the window holds ${left} nodes`)
      done += count
      if (MARKS.includes(done)) {
        marks[done] = await rest()
        console.log(`${road}, run ${run + 1}, cycle ${done}: ${marks[done].anon.toFixed(1)} MB anonymous (${marks[done].pss.toFixed(1)} MB in all; ${((Date.now() - start) / 1000).toFixed(0)} s, load ${loadAverage()})`)
      }
    }
    const last = MARKS.at(-1)
    return { marks, growth: marks[last].anon - marks[500].anon, drift: idleAfter.anon - idleBefore.anon }
  } finally {
    await editor.quit()
  }
}

function report(road, runs) {
  const last = MARKS.at(-1)
  const growths = runs.map((r) => r.growth)
  console.log(`${road}:`)
  console.log(`  ${MARKS.map((n) => `${n}: ${spread(runs.map((r) => r.marks[n].anon))} MB`).join(', ')}`)
  console.log(`  in all: ${MARKS.map((n) => `${n}: ${spread(runs.map((r) => r.marks[n].pss))} MB`).join(', ')}`)
  console.log(`  growth after the first 500 cycles: ${spread(growths)} MB (/ budget ${BUDGET_MB} MB: ${spread(growths.map((g) => g / BUDGET_MB), 2)}), ${spread(growths.map((g) => (1024 * g) / (last - 500)))} kB per cycle`)
  console.log(`  the same process driven without edits for the time of 500 cycles: ${spread(runs.map((r) => r.drift))} MB`)
}

try {
  const { runs, loads } = await sideBySide(RUNS, soak)
  console.log(`web process anonymous PSS after ${COLLECTIONS} full collections (lowest over ${REST_SECONDS} s) over ${CYCLES} edit cycles, medians of ${RUNS} runs (lowest–highest), load average ${loads}:`)
  for (const road of Object.keys(ROADS)) report(road, runs[road])
  const ratios = (n) => runs.program.map((r, i) => r.marks[n].anon / runs.bare[i].marks[n].anon)
  console.log(`program / bare host, run by run: ${MARKS.map((n) => `${n}: ${spread(ratios(n), 2)}×`).join(', ')}`)
} catch (error) {
  console.error(error)
  process.exitCode = 1
}
