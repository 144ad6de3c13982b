import { spawn } from 'node:child_process'
import { waitFor } from './ports.js'

// A private X server for one test file, so windows of parallel runs never meet. The server picks
// a free display itself and names it once it takes connections.
export async function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] })
  let named = ''
  let ended = false
  proc.stdio[3].on('data', (d) => { named += d })
  proc.once('exit', () => { ended = true })
  await waitFor(() => named.includes('\n') || ended, { what: 'Xvfb' }).catch((error) => {
    proc.kill()
    throw error
  })
  if (!named.includes('\n')) throw new Error('Xvfb ended before it named its display')
  return { display: `:${named.trim()}`, stop: () => proc.kill() }
}
