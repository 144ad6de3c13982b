import net from 'node:net'

// A port the kernel just handed out on the loopback address.
export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer()
    srv.unref()
    srv.on('error', reject)
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address()
      srv.close(() => resolve(port))
    })
  })
}

// The bound of a wait for a state: a safety net far past what any one step takes on a machine
// loaded to three times its cores (a start of the real program included), never a measure of speed.
export const WAIT_BOUND = 180000

// Polls check until it gives a truthy value. An error marked `final` (the program it asks has
// ended, say) ends the wait at once instead of after the whole timeout.
export async function waitFor(check, { timeout = WAIT_BOUND, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout
  let lastError
  while (Date.now() < end) {
    try {
      const value = await check()
      if (value) return value
    } catch (e) {
      if (e?.final) throw e
      lastError = e
    }
    await new Promise((r) => setTimeout(r, interval))
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`)
}
