import { spawn } from 'node:child_process'
import fs from 'node:fs'
import { waitFor } from './ports.js'

// A private X server for one test file, so windows of parallel runs never meet.
export async function startXvfb() {
  for (let n = 90 + Math.floor(Math.random() * 400); ; n++) {
    if (fs.existsSync(`/tmp/.X${n}-lock`)) continue
    const proc = spawn('Xvfb', [`:${n}`, '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'], { stdio: 'ignore' })
    try {
      await waitFor(() => fs.existsSync(`/tmp/.X11-unix/X${n}`), { timeout: 5000, what: 'Xvfb' })
    } catch {
      proc.kill()
      continue
    }
    return { display: `:${n}`, stop: () => proc.kill() }
  }
}
