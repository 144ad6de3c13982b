import { chromium } from 'playwright-core'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'

// The machine has no network beyond package registries: every background
// service of the browser stays off.
const FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-default-apps', '--disable-extensions', '--metrics-recording-only',
  '--no-default-browser-check', '--disable-features=Translate,MediaRouter,OptimizationHints'
]

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]'])

export async function launchChromium() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-chromium-'))
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: FLAGS,
    viewport: { width: 1280, height: 800 }
  })
  // Only this machine is reached; a test that stands in for a remote service
  // routes its addresses itself, and its routes come before this one.
  await context.route((url) => !LOOPBACK_HOSTS.has(url.hostname) && /^(https?|wss?):$/.test(url.protocol), (route) => route.abort('internetdisconnected'))
  return {
    context,
    async newPage() {
      const page = await context.newPage()
      page.consoleErrors = []
      page.on('console', (m) => { if (m.type() === 'error') page.consoleErrors.push(m.text()) })
      page.on('pageerror', (e) => page.consoleErrors.push(String(e)))
      return page
    },
    async close() {
      await context.close()
      fs.rmSync(userDataDir, { recursive: true, force: true })
    }
  }
}
