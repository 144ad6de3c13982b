// Start of the real program to the editor painted under Xvfb, against a bare
// WebKitGTK host (bench_bare_host) painting the same editor from the built UI
// on disk. Each start is a fresh profile; the clock starts when the driver
// spawns the program (a wrapper stamps the time and hands over to it), after
// Xvfb and the driver are up, and stops at the page's first contentful paint,
// once the editor's window tabs are there to show that the editor is what
// painted. The two alternate, which goes first turning round by round;
// medians with their spread, and the round-by-round ratios with theirs.
// Run: node bench/cold-start.js [rounds] (after ./scripts/build.sh)
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../ui/tests/e2e/support/webdriver.js'
import { waitFor } from '../ui/tests/e2e/support/ports.js'
import { buildDir, distDir, executable } from '../ui/tests/e2e/support/paths.js'

const ROUNDS = Number(process.argv[2]) || 9
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-cold-start-'))
const stamped = path.join(home, 'stamped.sh')
fs.writeFileSync(stamped, '#!/bin/sh\ndate +%s%N > "$BENCH_SPAWN_STAMP"\nexec "$BENCH_PROGRAM" "$@"\n', { mode: 0o755 })

const sides = {
  program: { program: executable, env: {} },
  bare: { program: path.join(buildDir, 'bench', 'bench_bare_host'), env: { BENCH_BARE_UI: distDir } }
}

async function spawnToPaint(side, round) {
  const stamp = path.join(home, `${side}-${round}.stamp`)
  const dataHome = fs.mkdtempSync(path.join(home, `${side}-${round}-`))
  const { program, env } = sides[side]
  const app = await launchApp({ program: stamped, dataHome, env: { ...env, BENCH_PROGRAM: program, BENCH_SPAWN_STAMP: stamp } })
  try {
    await waitFor(() => app.session.execute("return !!document.querySelector('.canvas-content')"), { timeout: 60000, what: `the editor in ${side}` })
    const painted = await waitFor(() => app.session.execute(
      "const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');" +
      'return p ? performance.timeOrigin + p.startTime : null'
    ), { timeout: 60000, what: `the first paint in ${side}` })
    const spawned = Number(fs.readFileSync(stamp, 'utf8').trim()) / 1e6
    return painted - spawned
  } finally {
    await app.quit({ keepData: true })
    fs.rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
  }
}

const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.round(q * (values.length - 1))]
const spread = (values, digits) =>
  `${quantile(values, 0.5).toFixed(digits)} (quartiles ${quantile(values, 0.25).toFixed(digits)}–${quantile(values, 0.75).toFixed(digits)}, ` +
  `lowest–highest ${quantile(values, 0).toFixed(digits)}–${quantile(values, 1).toFixed(digits)})`
const load = () => os.loadavg()[0].toFixed(1)

try {
  const loadBefore = load()
  const times = { program: [], bare: [] }
  for (let round = 0; round < ROUNDS; round++) {
    for (const side of round % 2 ? ['bare', 'program'] : ['program', 'bare']) times[side].push(await spawnToPaint(side, round))
    console.log(`round ${round + 1}: program ${times.program.at(-1).toFixed(0)} ms, bare host ${times.bare.at(-1).toFixed(0)} ms`)
  }
  const ratios = times.program.map((t, i) => t / times.bare[i])
  console.log(`spawn to the editor painted, ${ROUNDS} interleaved rounds (load average ${loadBefore} at the start, ${load()} at the end):`)
  console.log(`  the program ${spread(times.program, 0)} ms`)
  console.log(`  the bare host ${spread(times.bare, 0)} ms`)
  console.log(`  ratio round by round ${spread(ratios, 2)}`)
} finally {
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
}
