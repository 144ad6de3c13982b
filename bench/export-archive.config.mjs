// Runs the export benchmark with the editor's own Vite set-up (aliases, the
// Vue plug-in, happy-dom) although the script lives outside the UI folder;
// its worker may collect garbage on demand, so that no run pays for another's.
import { createRequire } from 'node:module'
import { fileURLToPath } from 'node:url'
import base from '../ui/vite.config.js'

const ui = fileURLToPath(new URL('../ui/', import.meta.url))
const fromUi = createRequire(new URL('../ui/package.json', import.meta.url))

export default {
  ...base,
  root: ui,
  resolve: {
    ...base.resolve,
    alias: {
      ...base.resolve.alias,
      jszip: fromUi.resolve('jszip'),
      'fake-indexeddb/auto': fromUi.resolve('fake-indexeddb/auto')
    }
  },
  server: { fs: { allow: [fileURLToPath(new URL('..', import.meta.url))] } },
  test: {
    ...base.test,
    include: [fileURLToPath(new URL('./export-archive.js', import.meta.url))],
    testTimeout: 600000,
    execArgv: ['--expose-gc']
  }
}
