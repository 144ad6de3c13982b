// What the live-debug journeys share: the design store of the page, the debug
// project's manifest as the program writes it, and a stand-in terminal.
import fs from 'node:fs'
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
    const { vueProjectTemplateGenerator } = await vite.ssrLoadModule('/src/services/vueProjectTemplateGenerator.js')
    return vueProjectTemplateGenerator.generatePackageJson('debug-project')
  } finally {
    await vite.close()
  }
}

// The test display has no terminal program; this one runs the console's
// command as a terminal would, its output going to `log`. Returns its folder.
export function debugConsoleStandIn(home, log) {
  const bin = path.join(home, 'bin')
  fs.mkdirSync(bin, { recursive: true })
  fs.writeFileSync(path.join(bin, 'x-terminal-emulator'), `#!/bin/sh\n[ "$1" = -e ] && shift\nexec "$@" >> '${log}' 2>&1 < /dev/null\n`, { mode: 0o755 })
  return bin
}
