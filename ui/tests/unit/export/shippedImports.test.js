import { describe, it, expect } from 'vitest'
import { loadLibraryComponentSources, SHIPPED_COMPOSABLES, SHIPPED_UTILITIES, loadUtilitySources } from '@/services/export/carriedSources.js'
import { FRONTEND_DEPENDENCIES } from '@/services/export/vueProjectTemplateGenerator.js'
import { exportedServicePaths } from '@/services/export/componentSourceRewrite.js'

// An exported project holds the packages of its manifest, the bridge service,
// the shipped utils and the shipped composables; a library part that imports anything else
// would not build there.
const stem = (fileName) => fileName.replace(/\.[^.]+$/, '')
const SHIPPED = new Set([
  '@/services/ComponentBridgeService',
  ...SHIPPED_COMPOSABLES.map((fileName) => `@/composables/${stem(fileName)}`),
  ...SHIPPED_UTILITIES.map((fileName) => `@/utils/${stem(fileName)}`)
])
const PACKAGES = Object.keys(FRONTEND_DEPENDENCIES)

const importsOf = (text) => [...text.matchAll(/^\s*import\s+(?:[^'"]*?\s+from\s+)?['"]([^'"]+)['"]/gm)].map((match) => match[1])
const shipped = (source) =>
  SHIPPED.has(source.replace(/\.(js|ts)$/, '')) || PACKAGES.some((name) => source === name || source.startsWith(`${name}/`))

describe('library run-time parts', () => {
  it('import only what an exported project ships', async () => {
    const strays = []
    for (const [path, text] of Object.entries(await loadLibraryComponentSources())) {
      for (const source of importsOf(exportedServicePaths(text))) if (!shipped(source)) strays.push(`${path}: ${source}`)
    }
    expect(strays).toEqual([])
  })

  it('the charts find Chart.js and vue-chartjs in the exported manifest', () => {
    expect(PACKAGES).toEqual(expect.arrayContaining(['chart.js', 'vue-chartjs']))
  })

  it('the shipped utils import only each other and the manifest\'s packages', async () => {
    const strays = []
    for (const [fileName, text] of Object.entries(await loadUtilitySources())) {
      for (const source of importsOf(text)) {
        const sibling = source.startsWith('./') && SHIPPED_UTILITIES.includes(source.slice(2))
        if (!sibling && !PACKAGES.includes(source)) strays.push(`${fileName}: ${source}`)
      }
    }
    expect(strays).toEqual([])
  })
})
