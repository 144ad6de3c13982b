// The web process's memory as the properties panel follows selections in the
// real program's window: two nodes of different kinds on a window of 40
// controls selected in turn, each selection waiting for the panel to name
// its node, so each round sets up two library editors and takes them down.
// Read as the memory soak reads it (the anonymous PSS after full collections,
// the lowest reading at rest) at 0, 50, 100, 200 and 300 rounds; the figure
// is the growth after the first 50. Beside it the same built editor in the
// bare WebKitGTK host, driven and read the same way at the same time; a
// third argument names another built UI folder for the bare host to show in
// place of the build's (a build before a change, measured beside it).
//
//   node bench/selection-soak.js [rounds] [runs] [ui folder]   (after the build; default 300, 1)
import path from 'node:path'
import { bareHost, launchInspectedEditor, loadAverage, restingMemory, sideBySide, webProcessOf } from './remoteDebugSession.js'
import { libraryDatas, median, openWindow, windowOf } from './canvasWindow.js'

const ROUNDS = Number(process.argv[2]) || 300
const RUNS = Number(process.argv[3]) || 1
const MARKS = [0, 50, 100, 200, 300].filter((n) => n < ROUNDS).concat(ROUNDS)
// a text and an input: windowOf lays the library's kinds out in turn
const PAIR = ['bench-2', 'bench-1']
const ROADS = { program: {}, bare: bareHost(process.argv[4] && path.resolve(process.argv[4])) }
const spread = (values, digits = 1) => `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`

// ---- in the page

async function selectionRounds([count, ids]) {
  const store = window.store()
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
  const named = (id) => document.querySelector('.node-section .id-field textarea')?.value === id
  for (let i = 0; i < count; i++) {
    for (const id of ids) {
      store.selectComponent(id)
      let frames = 0
      while (!named(id)) {
        if (++frames > 600) throw new Error(`the panel did not name ${id}`)
        await frame()
      }
    }
  }
  return true
}

// ---- the measurement

async function soak(run, road) {
  const editor = await launchInspectedEditor(ROADS[road])
  try {
    const webProcess = webProcessOf(editor)
    await editor.run(openWindow, windowOf(40, await libraryDatas()))
    const marks = { 0: await restingMemory(editor, webProcess) }
    let done = 0
    for (const mark of MARKS.slice(1)) {
      await editor.run(selectionRounds, [mark - done, PAIR])
      done = mark
      marks[mark] = await restingMemory(editor, webProcess)
      console.log(`${road}, run ${run + 1}, round ${mark}: ${marks[mark].anon.toFixed(1)} MB anonymous (load ${loadAverage()})`)
    }
    return { marks, growth: marks[ROUNDS].anon - marks[MARKS[1]].anon }
  } finally {
    await editor.quit()
  }
}

try {
  const { runs, loads } = await sideBySide(RUNS, soak)
  console.log(`web process anonymous PSS at rest over ${ROUNDS} rounds of two selections, medians of ${RUNS} runs (lowest–highest), load average ${loads}:`)
  for (const road of Object.keys(ROADS)) {
    console.log(`${road}: ${MARKS.map((n) => `${n}: ${spread(runs[road].map((r) => r.marks[n].anon))}`).join(', ')} MB`)
    console.log(`  growth after round ${MARKS[1]}: ${spread(runs[road].map((r) => r.growth))} MB`)
  }
  const ratios = runs.program.map((r, i) => r.growth / runs.bare[i].growth)
  console.log(`program / bare host growth, run by run: ${spread(ratios, 2)}×`)
} catch (error) {
  console.error(error)
  process.exitCode = 1
}
