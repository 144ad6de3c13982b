// Cold start of the real program to the page's first paint under Xvfb,
// against a second start on the same profile, in one run.
import { launchApp } from '../ui/tests/e2e/support/webdriver.js'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bench-'))

async function startToPaint() {
  const t0 = Date.now()
  const app = await launchApp({ dataHome })
  const painted = await app.session.execute(
    "const p = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint');" +
    'return performance.timeOrigin + (p ? p.startTime : performance.now())'
  )
  await app.quit({ keepData: true })
  return painted - t0
}

const cold = await startToPaint()
const warm = await startToPaint()
fs.rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
console.log(`cold start to first paint ${cold.toFixed(0)} ms, second start ${warm.toFixed(0)} ms, ratio ${(cold / warm).toFixed(2)}`)
