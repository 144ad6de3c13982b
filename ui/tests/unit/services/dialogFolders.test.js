// The native file dialogs open where the user works: project dialogs in the
// open project's folder, an export's dialogs in the folder the last export
// went to; with neither the call names no folder and the host opens home.
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import 'fake-indexeddb/auto'
import { setActivePinia, createPinia } from 'pinia'

const { projectSaveLoadService } = await import('@/services/project/projectSaveLoadService')
const { openProject } = await import('@/services/project/openProject')
const { VueProjectBuilderService } = await import('@/services/build/vueProjectBuilderService')
const { VueProjectExportService } = await import('@/services/export/vueProjectExportService')
const { folderOf } = await import('@/services/host/dialogFolders')

// an export packs the real component sources, which takes seconds on a loaded machine
vi.setConfig({ testTimeout: 60000 })

beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => {
  vi.restoreAllMocks()
  delete window.__ORVANE_INTERNALS__
})

describe('the folder a path is in', () => {
  it.each([
    ['/home/u/designs/a.ovproject', '/home/u/designs'],
    ['/a.ovproject', '/'],
    ['a.ovproject', undefined],
    [null, undefined]
  ])('%j is in %j', (path, folder) => expect(folderOf(path)).toBe(folder))
})

describe('project dialogs', () => {
  const calls = []
  beforeEach(() => {
    calls.length = 0
    window.__ORVANE_INTERNALS__ = { invoke: async (cmd, args) => { calls.push([cmd, args]); return null } }
    openProject.replaced(null)
    projectSaveLoadService.setProjectName('demo')
  })

  it.each([
    [null, undefined],
    ['/home/u/designs/demo.ovproject', '/home/u/designs']
  ])('with the project at %j they open in %j', async (path, folder) => {
    openProject.replaced(path)
    await projectSaveLoadService.saveProjectAs()
    await projectSaveLoadService.loadProject()
    expect(calls).toEqual([
      ['save_project_dialog', { defaultName: 'demo.ovproject', startFolder: folder }],
      ['open_project_dialog', { startFolder: folder }]
    ])
  })
})

describe('export dialogs', () => {
  const message = () => ({ error: vi.fn(), warning: vi.fn(), info: vi.fn(), success: vi.fn() })

  it('the archive dialog and the build folder dialog start in the folder the last export went to', async () => {
    const exportApi = {
      saveFileDialog: vi.fn(async () => '/home/u/exports/demo.zip'),
      saveBlobToFile: vi.fn(async () => null)
    }
    const imageCache = { initialize: vi.fn(async () => {}), isNetworkImage: () => false }
    const exporter = new VueProjectExportService({ api: exportApi, imageCache, message: message(), notify: vi.fn(), download: vi.fn() })
    exporter.later = () => {}
    await exporter.exportVueProject([], { projectName: 'demo' })
    await exporter.exportVueProject([], { projectName: 'demo' })
    expect(exportApi.saveFileDialog.mock.calls.map((call) => call[4])).toEqual([undefined, '/home/u/exports'])

    const builderApi = { selectFolderDialog: vi.fn(async () => '/home/u/builds') }
    const builder = new VueProjectBuilderService({ api: builderApi, message: message() })
    expect(await builder.chooseTargetFolder('demo')).toBe('/home/u/builds')
    await builder.chooseTargetFolder('demo')
    expect(builderApi.selectFolderDialog.mock.calls.map((call) => call[1])).toEqual(['/home/u/exports', '/home/u/builds'])

    // a cancelled dialog leaves the folder as it was
    exportApi.saveFileDialog.mockResolvedValueOnce(null)
    await exporter.exportVueProject([], { projectName: 'demo' })
    await exporter.exportVueProject([], { projectName: 'demo' })
    expect(exportApi.saveFileDialog.mock.calls.map((call) => call[4]).slice(2)).toEqual(['/home/u/builds', '/home/u/builds'])
  })
})
