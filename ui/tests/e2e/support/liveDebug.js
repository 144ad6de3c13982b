// What the live-debug journeys share: the design store of the page and the
// debug project's manifest as the program writes it.
import path from 'node:path'

export const debugDesignStore = `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')`

// The package.json the program writes into the debug project, from the UI's own generator.
export async function loadDebugManifest(createServer, uiRoot) {
  const vite = await createServer({
    configFile: path.join(uiRoot, 'vite.config.js'),
    root: uiRoot,
    logLevel: 'error',
    server: { middlewareMode: true, hmr: false, watch: null }
  })
  try {
    const { vueProjectTemplateGenerator } = await vite.ssrLoadModule('/src/services/export/vueProjectTemplateGenerator.js')
    return vueProjectTemplateGenerator.generatePackageJson('debug-project')
  } finally {
    await vite.close()
  }
}
