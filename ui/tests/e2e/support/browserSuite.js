import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { before, after } from 'node:test'
import { fileURLToPath } from 'node:url'
import { build } from 'vite'
import { launchChromium } from './chromium.js'
import { serveStatic } from './static-server.js'
import { uiRoot } from './paths.js'

const fixturesDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'browser', 'fixtures')

// A page of browser/fixtures/<name>, built with the UI's own configuration before it is served.
export const fixturePage = (name) => ({ fixture: name })

async function builtFixture(name, folders) {
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), `orvane-${name}-page-`))
  folders.push(outDir)
  await build({ configFile: path.join(uiRoot, 'vite.config.js'), root: path.join(fixturesDir, name), logLevel: 'warn', build: { outDir, emptyOutDir: true } })
  return outDir
}

// What a browser-tier file needs, started before its tests and stopped after
// them: one Chromium and a static server for each named site (a folder served
// as it is, or a fixture page). The servers' addresses are in `urls`.
export function browserSuite(sites) {
  const suite = { browser: null, urls: {} }
  const servers = []
  const folders = []
  before(async () => {
    for (const [name, site] of Object.entries(sites)) {
      const root = typeof site === 'string' ? site : await builtFixture(site.fixture, folders)
      const server = await serveStatic(root)
      servers.push(server)
      suite.urls[name] = server.url
    }
    suite.browser = await launchChromium()
  })
  after(async () => {
    await suite.browser?.close()
    for (const server of servers) await server.close()
    for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true })
  })
  return suite
}
