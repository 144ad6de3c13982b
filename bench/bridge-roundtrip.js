// Page-to-native-to-page round trip of check_file_exists through the real window, against a bare
// host answering on the same kind of channel: bench_bare_host, one WebKitGTK window whose script
// message handler echoes the text at once on its main thread (no worker, no decoding, no command
// table), in the reply's message form as the program answers, with the same editor page shown
// (the built UI read from disk). Both programs run side by side and are measured in interleaved
// blocks: sequential calls give p50 and p99 of the per-call time, 10,000 calls at once the total
// time.
//
// The page's clock ticks in whole steps (a millisecond in this engine) far coarser than one call,
// so each call is timed on a finer clock: it starts right at a tick, and on its answer a spin loop
// counts how much of the current tick is left, converted by the loop's rate measured beforehand.
import path from 'node:path'
import { execFileSync } from 'node:child_process'
import { launchApp, processorTicks } from '../ui/tests/e2e/support/webdriver.js'
import { buildDir, distDir } from '../ui/tests/e2e/support/paths.js'

const BLOCKS = 20
const CALLS_PER_BLOCK = 200
const CONCURRENT = 10000
const ROUNDS = 7

// Runs in each page: `call` names the road, `mode` the measurement; gives the times in ms.
const measure = `const done = arguments[arguments.length - 1];
  const [road, mode, count] = arguments;
  const call = road === 'bridge'
    ? () => window.__ORVANE_INTERNALS__.invoke('check_file_exists', { filePath: '/' })
    : () => window.webkit.messageHandlers.echo.postMessage('/').then((value) => value, (reply) => reply.message);
  const clock = window.__fineClock || (window.__fineClock = (() => {
    const edge = () => { const s = performance.now(); let t; while ((t = performance.now()) === s); return t; };
    // Spins out the tick that the time s lies in: the one loop that calibration and measurement count with.
    const spin = (s) => { let n = 0; while (performance.now() === s) n++; return n; };
    const steps = [];
    for (let i = 0; i < 20; i++) { const a = edge(); steps.push(edge() - a); }
    const tick = Math.min(...steps);
    // Spins per ms, measured again for every block: the loop speeds up as the engine compiles it
    // further, and the machine's load shifts; the first rounds only warm the loop up.
    let rate = 0;
    const calibrate = () => {
      const spins = [];
      for (let i = 0; i < 41; i++) spins.push(spin(edge()));
      spins.sort((a, b) => a - b);
      rate = spins[20] / tick;
    };
    for (let i = 0; i < 5; i++) calibrate();
    // From a tick's start to the moment the spin below begins, in ms.
    const since = (t0) => { const t1 = performance.now(); return t1 + tick - Math.min(tick, spin(t1) / rate) - t0; };
    return { edge, since, calibrate };
  })());
  clock.calibrate();
  (async () => {
    const out = [];
    if (mode === 'sequential') {
      for (let i = 0; i < count; i++) { const t0 = clock.edge(); await call(); out.push(clock.since(t0)); }
    } else {
      const t0 = clock.edge();
      await Promise.all(Array.from({ length: count }, call));
      out.push(clock.since(t0));
    }
    done(out);
  })().catch((e) => done({ error: String(e) }));`

// A program that has just started still lays out and paints its page (the editor's first paints
// compile shaders on the processor): each road is measured once its processes are quiet, at most
// a tenth of a core over a second, so neither is measured against the other's start-up.
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim())
async function quiet(name, app) {
  for (let second = 0; second < 120; second++) {
    const before = processorTicks(app.processes())
    await new Promise((resolve) => setTimeout(resolve, 1000))
    if (processorTicks(app.processes()) - before <= TICKS_PER_SECOND / 10) return
  }
  console.log(`${name}: still busy after two minutes; measured anyway`)
}

const pct = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
}
const spread = (values) => `${pct(values, 0.25).toFixed(2)}–${pct(values, 0.75).toFixed(2)}`

const roads = {}
try {
  roads.bridge = await launchApp()
  roads.bare = await launchApp({ program: path.join(buildDir, 'bench', 'bench_bare_host'), env: { BENCH_BARE_UI: distDir } })
  const run = async (road, mode, count) => {
    const result = await roads[road].session.executeAsync(measure, [road, mode, count])
    if (result.error) throw new Error(result.error)
    return result
  }
  for (const road of Object.keys(roads)) await quiet(road, roads[road])
  for (const road of Object.keys(roads)) {
    await roads[road].session.cmd('POST', '/timeouts', { script: 600000 })
    await run(road, 'sequential', CALLS_PER_BLOCK)
    await run(road, 'together', CONCURRENT)
  }
  // per block: the percentile of each road and their ratio, so the spread shows the noise
  const blocks = { p50: [], p99: [] }
  const seq = { bridge: [], bare: [] }
  for (let b = 0; b < BLOCKS; b++) {
    const order = b % 2 ? ['bridge', 'bare'] : ['bare', 'bridge']
    const times = {}
    for (const road of order) times[road] = await run(road, 'sequential', CALLS_PER_BLOCK)
    for (const road of order) seq[road].push(...times[road])
    for (const p of [0.5, 0.99]) blocks[`p${p * 100}`].push(pct(times.bridge, p) / pct(times.bare, p))
  }
  const together = { bridge: [], bare: [], ratio: [] }
  for (let r = 0; r < ROUNDS; r++) {
    const order = r % 2 ? ['bridge', 'bare'] : ['bare', 'bridge']
    const times = {}
    for (const road of order) times[road] = (await run(road, 'together', CONCURRENT))[0]
    for (const road of order) together[road].push(times[road])
    together.ratio.push(times.bridge / times.bare)
  }
  for (const p of [0.5, 0.99]) {
    const key = `p${p * 100}`
    console.log(`${key}: check_file_exists ${pct(seq.bridge, p).toFixed(3)} ms, bare host echo ${pct(seq.bare, p).toFixed(3)} ms ` +
      `(all ${BLOCKS * CALLS_PER_BLOCK} calls each); ratio per block median ${pct(blocks[key], 0.5).toFixed(2)} ` +
      `(quartiles ${spread(blocks[key])}) (goal ≤ 1.3)`)
  }
  console.log(`${CONCURRENT} at once, ${ROUNDS} rounds: check_file_exists median ${pct(together.bridge, 0.5).toFixed(0)} ms ` +
    `(quartiles ${spread(together.bridge)}), bare host echo ${pct(together.bare, 0.5).toFixed(0)} ms ` +
    `(quartiles ${spread(together.bare)}); ratio median ${pct(together.ratio, 0.5).toFixed(2)} ` +
    `(quartiles ${spread(together.ratio)}) (goal ≤ 1.3)`)
} finally {
  for (const app of Object.values(roads)) await app.quit()
}
