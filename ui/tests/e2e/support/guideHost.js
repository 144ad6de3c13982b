// Runs the host server example of the integration guide exactly as the
// guide prints it, so the guide cannot drift from the bridge it describes.
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { uiRoot } from './paths.js'
import { waitFor } from './ports.js'

const GUIDE = path.join(uiRoot, 'src/docs/全局API交互指南.md')

export function guideHostExample() {
  const text = fs.readFileSync(GUIDE, 'utf8')
  const block = [...text.matchAll(/```javascript\n([\s\S]*?)```/g)].map((m) => m[1]).find((code) => code.startsWith('// host-server.js'))
  if (!block) throw new Error('the guide has no host-server.js example')
  return block
}

export async function startGuideHost(port) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-guide-host-'))
  const script = path.join(folder, 'host-server.js')
  fs.writeFileSync(script, guideHostExample())
  const child = spawn(process.execPath, [script, String(port)], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, NODE_PATH: path.join(uiRoot, 'node_modules') }
  })
  let output = ''
  child.stdout.on('data', (d) => { output += d })
  child.stderr.on('data', (d) => { output += d })
  const host = {
    lines: () => output.split('\n').filter(Boolean),
    waitForLine: (pattern, what) => waitFor(() => host.lines().find((line) => pattern.test(line)), { timeout: 30000, what: `${what}; host printed: ${output}` }),
    stop() {
      child.kill()
      fs.rmSync(folder, { recursive: true, force: true })
    }
  }
  await host.waitForLine(/宿主服务器已启动/, 'the host server to listen')
  return host
}
