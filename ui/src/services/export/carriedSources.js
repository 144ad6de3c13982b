// The program's own source files that every exported project ships, embedded
// as text when the program is built, keyed by their source path. Each text is
// loaded on first use, so the editor does not pay for them at start-up, and
// kept: built into the program, they cannot change while it runs.

const LIBRARY_COMPONENTS = import.meta.glob('/src/components/library/*/*/index.vue', { query: '?raw', import: 'default' })

const BRIDGE_RUNTIME = import.meta.glob(['/src/services/bridge/ComponentBridgeService.js', '/src/services/bridge/TransportAdapter.ts', '/src/services/bridge/bridge*.js'], {
  query: '?raw',
  import: 'default'
})

// What the shipped components import from the program's utils.
export const SHIPPED_UTILITIES = Object.freeze(['escapeHtml.js', 'sanitizeMarkup.js'])
const UTILITIES = import.meta.glob(['/src/utils/sanitizeMarkup.js', '/src/utils/escapeHtml.js'], {
  query: '?raw',
  import: 'default'
})

// The editor's own pictures, which library defaults name by their root
// address (the title bar's logo "/images/logo-ov.svg"): every export ships
// them under the same address.
const EDITOR_PICTURES = import.meta.glob('/public/images/*.svg', { query: '?raw', import: 'default' })

const COMPOSABLES = import.meta.glob('/src/composables/*.{js,ts}', { query: '?raw', import: 'default' })

// The composables an export ships, under these file names whatever the
// extension of the program's own copy.
export const SHIPPED_COMPOSABLES = Object.freeze([
  'useAutoUpdate.ts',
  'useChartComponent.ts',
  'useComponentBridge.ts',
  'useComponentRenderer.ts',
  'useContainerInteraction.ts',
  'useDesignSurface.ts',
  'useDraggable.ts',
  'useMultiSelectDraggable.ts',
  'useRectangleSelection.ts',
  'useResizeLoopFilter.ts',
  'useTableColumns.ts',
  'useTableLineFit.ts',
  'useTablePagination.ts',
  'useTableRowHeights.ts',
  'useTableRows.ts',
  'useTableScrolling.ts',
  'useTableSizing.ts',
  'useTheme.ts',
  'useVirtualTableHost.ts'
])

const stemOf = (fileName) => fileName.replace(/\.[^.]+$/, '')

// The first call loads, later ones share its result, read-only; a load that
// failed is tried again by the next call.
function loadedOnce(load) {
  let loading = null
  return () =>
    (loading ??= load().then(Object.freeze, (error) => {
      loading = null
      throw error
    }))
}

async function loadAll(loaders) {
  const entries = await Promise.all(Object.entries(loaders).map(async ([path, load]) => [path, await load()]))
  return Object.fromEntries(entries.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
}

// {"/src/components/library/basic/button/index.vue": text, ...}
export const loadLibraryComponentSources = loadedOnce(() => loadAll(LIBRARY_COMPONENTS))

async function loadByFileName(loaders) {
  const sources = await loadAll(loaders)
  return Object.fromEntries(Object.entries(sources).map(([path, text]) => [path.split('/').at(-1), text]))
}

// {"ComponentBridgeService.js": text, "TransportAdapter.ts": text, "bridge….js": text, ...}
export const loadBridgeRuntimeSources = loadedOnce(() => loadByFileName(BRIDGE_RUNTIME))

// {"escapeHtml.js": text, "sanitizeMarkup.js": text}
export const loadUtilitySources = loadedOnce(() => loadByFileName(UTILITIES))

// [{fileName, text}] in the order of SHIPPED_COMPOSABLES; `text` is null when
// the program has no composable of that name.
export const loadComposableSources = loadedOnce(() => {
  const byStem = new Map(Object.entries(COMPOSABLES).map(([path, load]) => [stemOf(path.split('/').at(-1)), load]))
  return Promise.all(
    SHIPPED_COMPOSABLES.map(async (fileName) => {
      const load = byStem.get(stemOf(fileName))
      return Object.freeze({ fileName, text: load ? await load() : null })
    })
  )
})

// {"images/logo-ov.svg": text, ...}: the address below the site's root.
export const loadEditorPictures = loadedOnce(async () => {
  const sources = await loadAll(EDITOR_PICTURES)
  return Object.fromEntries(Object.entries(sources).map(([path, text]) => [path.slice('/public/'.length), text]))
})
