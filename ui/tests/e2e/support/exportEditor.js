// The editor's own modules served by Vite and opened in Chromium, for tests
// that export a design through the real export service in the page.
import path from 'node:path'
import { createServer } from 'vite'
import { launchChromium } from './chromium.js'
import { uiRoot } from './paths.js'

export async function startExportEditor() {
  const vite = await createServer({
    configFile: path.join(uiRoot, 'vite.config.js'),
    root: uiRoot,
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, hmr: false, watch: null },
    // the export service is outside the editor's start-up graph
    optimizeDeps: { entries: ['index.html', 'src/services/export/vueProjectExportService.js'] }
  })
  await vite.listen()
  const browser = await launchChromium()
  return {
    vite,
    browser,
    // the dev server transforms the whole editor on first load, slow on a busy machine
    async openEditor() {
      const editor = await browser.newPage()
      await editor.goto(vite.resolvedUrls.local[0], { timeout: 120000 })
      await editor.waitForFunction(() => document.querySelector('#app')?.children.length > 0, null, { timeout: 120000 })
      return editor
    },
    async close() {
      await browser.close()
      await vite.close()
    }
  }
}
