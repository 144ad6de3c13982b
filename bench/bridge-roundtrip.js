// Page-to-native-to-page round trip of check_file_exists through the real window, against a
// bare echo over the same channel (the bridge_echo command: the same decoding, worker and reply
// path with nothing behind it). Sequential calls in interleaved blocks, timed in runs of ten
// because the page's clock ticks in whole milliseconds, give p50 and p99 of the per-call time;
// 10,000 calls at once, interleaved rounds, give the median of the total times.
import { launchApp } from '../ui/tests/e2e/support/webdriver.js'

const BLOCKS = 20
const CALLS_PER_BLOCK = 500
const RUN = 10
const CONCURRENT = 10000
const ROUNDS = 7

const app = await launchApp()
try {
  await app.session.cmd('POST', '/timeouts', { script: 600000 })
  const timings = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     const calls = {
       command: () => bridge.invoke('check_file_exists', { filePath: '/' }),
       echo: () => bridge.invoke('bridge_echo', { value: '/' })
     };
     const sequential = async (call, out) => {
       for (let i = 0; i < ${CALLS_PER_BLOCK}; i += ${RUN}) {
         const t0 = performance.now();
         for (let j = 0; j < ${RUN}; j++) await call();
         out.push((performance.now() - t0) / ${RUN});
       }
     };
     const together = async (call) => {
       const t0 = performance.now();
       await Promise.all(Array.from({ length: ${CONCURRENT} }, call));
       return performance.now() - t0;
     };
     (async () => {
       const seq = { command: [], echo: [] };
       const conc = { command: [], echo: [] };
       await sequential(calls.echo, []);
       for (let b = 0; b < ${BLOCKS}; b++) {
         const order = b % 2 ? ['command', 'echo'] : ['echo', 'command'];
         for (const name of order) await sequential(calls[name], seq[name]);
       }
       for (let r = 0; r < ${ROUNDS}; r++) {
         const order = r % 2 ? ['command', 'echo'] : ['echo', 'command'];
         for (const name of order) conc[name].push(await together(calls[name]));
       }
       done({ seq, conc });
     })().catch((e) => done({ error: String(e) }));`
  )
  if (timings.error) throw new Error(timings.error)
  const pct = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b)
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
  }
  for (const p of [0.5, 0.99]) {
    const c = pct(timings.seq.command, p)
    const e = pct(timings.seq.echo, p)
    console.log(`p${p * 100}: check_file_exists ${c.toFixed(3)} ms, bare echo ${e.toFixed(3)} ms, ratio ${(c / e).toFixed(2)} (goal ≤ 1.3)`)
  }
  const c = pct(timings.conc.command, 0.5)
  const e = pct(timings.conc.echo, 0.5)
  console.log(`${CONCURRENT} at once (median of ${ROUNDS}): check_file_exists ${c.toFixed(0)} ms, bare echo ${e.toFixed(0)} ms, ratio ${(c / e).toFixed(2)} (goal ≤ 1.5)`)
} finally {
  await app.quit()
}
