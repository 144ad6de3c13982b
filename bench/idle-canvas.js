// The editor at rest in the real window under Xvfb: the web processes' share of
// one core while nothing happens, with a window holding the library's moving
// components (a carousel, an endless progress bar) beside one holding a plain
// box, in turn, a fresh program each run; medians with their spread.
// Run: node bench/idle-canvas.js [runs] (after ./scripts/build.sh).
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import { processorTicks } from '../ui/tests/e2e/support/webdriver.js'
import path from 'node:path'
import { pathToFileURL } from 'node:url'
import { launchEditor } from './realWindow.js'
import { uiRoot } from '../ui/tests/e2e/support/paths.js'

const runs = Number(process.argv[2] || 3)
const REST_MS = 20000
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim())
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}
const webProcessTicks = (app) => processorTicks(app.processes().filter((pid) => {
  try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces') } catch { return false }
}))

// each node as the palette places it: its library configuration's own data
const libraryData = async (name) =>
  (await import(pathToFileURL(path.join(uiRoot, 'src', 'components', 'library', 'basic', name, 'config.js')))).default.setStyle ?? {}
const node = async (name, style, change = {}) => ({ id: name, type: `ov-${name}`, props: { datas: { ...(await libraryData(name)), ...change, id: name } }, style })
const designs = {
  moving: [
    await node('carousel', { left: '20px', top: '20px', width: '400px', height: '200px' }),
    await node('progress', { left: '20px', top: '260px', width: '300px', height: '20px' }, { indeterminate: true })
  ],
  plain: [{ id: 'box', type: 'div', props: {}, style: { left: '20px', top: '20px', width: '400px', height: '200px' } }]
}

async function idleShare(kind) {
  const { app, driver } = await launchEditor()
  try {
    await driver.run((nodes) => { for (const n of nodes) window.store().addComponent(n); window.store().selectComponent(null) }, designs[kind])
    await driver.settle()
    const start = { at: performance.now(), ticks: webProcessTicks(app) }
    await new Promise((resolve) => setTimeout(resolve, REST_MS))
    return (100 * (webProcessTicks(app) - start.ticks)) / TICKS_PER_SECOND / ((performance.now() - start.at) / 1000)
  } finally {
    await app.quit()
  }
}

const seen = { moving: [], plain: [] }
for (let run = 0; run < runs; run++) {
  for (const kind of run % 2 ? ['plain', 'moving'] : ['moving', 'plain']) seen[kind].push(await idleShare(kind))
}
console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}, ${runs} runs of ${REST_MS / 1000} s at rest`)
for (const [kind, shares] of Object.entries(seen))
  console.log(`${kind.padEnd(7)} window: ${median(shares).toFixed(2)} % of a core (${Math.min(...shares).toFixed(2)}–${Math.max(...shares).toFixed(2)})`)
