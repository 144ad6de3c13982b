// Page-to-native-to-page round trip of check_file_exists through the real
// window, against a bare echo over the same channel (a host name answered
// at once on the main thread), 10,000 calls each, in one run. The page's
// clock ticks in whole milliseconds, so calls are timed in runs of ten and
// the percentiles are of the per-call time within a run.
import { launchApp } from '../ui/tests/e2e/support/webdriver.js'

const CALLS = 10000
const RUN = 10

const app = await launchApp()
try {
  await app.session.cmd('POST', '/timeouts', { script: 600000 })
  const timings = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     const measure = async (call) => {
       const out = [];
       for (let i = 0; i < ${CALLS}; i += ${RUN}) {
         const t0 = performance.now();
         for (let j = 0; j < ${RUN}; j++) await call().catch(() => {});
         out.push((performance.now() - t0) / ${RUN});
       }
       return out.sort((a, b) => a - b);
     };
     (async () => {
       const command = await measure(() => bridge.invoke('check_file_exists', { filePath: '/' }));
       const echo = await measure(() => bridge.invoke('plugin:echo|echo', {}));
       done({ command, echo });
     })();`
  )
  const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
  for (const p of [0.5, 0.99]) {
    const c = pct(timings.command, p)
    const e = pct(timings.echo, p)
    console.log(`p${p * 100}: check_file_exists ${c.toFixed(3)} ms, bare echo ${e.toFixed(3)} ms, ratio ${(c / e).toFixed(2)}`)
  }
} finally {
  await app.quit()
}
