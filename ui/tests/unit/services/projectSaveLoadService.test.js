import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { setActivePinia, createPinia } from 'pinia'
import { nextTick } from 'vue'

vi.mock('element-plus', async (importOriginal) => ({
  ...(await importOriginal()),
  ElMessage: { success: vi.fn(), error: vi.fn(), warning: vi.fn() }
}))
vi.mock('file-saver', () => ({ saveAs: vi.fn() }))

const { ElMessage } = await import('element-plus')
const { saveAs } = await import('file-saver')
const { ProjectSaveLoadService, projectSaveLoadService } = await import('@/services/project/projectSaveLoadService')
const { useDesignStore } = await import('@/stores/designStore')
const { openProject } = await import('@/services/project/openProject')
const { buildProjectFile, writeProjectFileInSlices, parseProjectFile } = await import('@/utils/projectFile')

// The text a save in slices hands on, slice by slice, joined.
async function textInSlices(fields) {
  let text = ''
  await writeProjectFileInSlices(fields, () => 0, async (slices) => {
    for await (const slice of slices) text += slice
  })
  return text
}
const { default: writtenFixture } = await import('./fixtures/written.ovproject?raw')

// A stand-in for the native side: a file system in a map and scripted dialogs.
// As the native side does, a save of a file begun while a pieced save of it
// is under way fails that one's later pieces.
function fakeHost() {
  let savesBegun = 0
  const latestSave = new Map()
  const host = {
    files: new Map(),
    saveDialogAnswer: null,
    openDialogAnswer: null,
    failures: {},
    calls: [],
    async invoke(cmd, args) {
      host.calls.push([cmd, args])
      if (host.failures[cmd]) throw host.failures[cmd]
      switch (cmd) {
        case 'save_project_file':
          await host.writeHeld
          latestSave.set(args.filePath, `save-${++savesBegun}`)
          host.files.set(args.filePath, args.content)
          return null
        case 'save_project_file_piece': {
          await host.writeHeld
          if (args.first) latestSave.set(args.filePath, `save-${++savesBegun}`)
          else if (latestSave.get(args.filePath) !== args.saveId) throw '此文件的另一次保存已经开始，这次保存没有写完'
          host.partial = (args.first ? '' : host.partial) + args.content
          if (args.last) host.files.set(args.filePath, host.partial)
          return latestSave.get(args.filePath)
        }
        case 'read_project_document': {
          if (!host.files.has(args.filePath)) throw `读取文件失败: not found`
          let content
          try {
            content = new TextDecoder('utf-8', { fatal: true }).decode(Buffer.from(host.files.get(args.filePath)))
          } catch {
            throw '读取文件失败: stream did not contain valid UTF-8'
          }
          try {
            return { document: JSON.parse(content) }
          } catch {
            return { content }
          }
        }
        case 'save_project_dialog':
          await host.dialogHeld
          return host.saveDialogAnswer
        case 'open_project_dialog':
          return host.openDialogAnswer
        default:
          throw `Command ${cmd} not found`
      }
    }
  }
  return host
}

// The open project belongs to `path` from now on, unsaved as it was.
const belongTo = (path) => openProject.replaced(path, { unsaved: openProject.hasUnsavedChanges })

let host
let service
let store

beforeEach(() => {
  setActivePinia(createPinia())
  host = fakeHost()
  window.__ORVANE_INTERNALS__ = { invoke: host.invoke }
  // The store marks the singleton unsaved, so the tests use it, cleaned.
  service = projectSaveLoadService
  service.setAutoSaveInterval(0)
  openProject.replaced(null)
  Object.assign(service, { projectName: '未命名项目', lastSaveTime: null, projectBackup: null })
  store = useDesignStore()
  vi.clearAllMocks()
  for (const level of ['log', 'warn', 'error', 'debug']) vi.spyOn(console, level).mockImplementation(() => {})
})

afterEach(() => {
  service.setAutoSaveInterval(0)
  delete window.__ORVANE_INTERNALS__
  vi.useRealTimers()
})

const canvas = (id, components = [], extra = {}) => ({
  id, name: id, fileName: id, components, canvasSize: { width: 600, height: 400 }, canvasStyle: {}, ...extra
})
const projectText = (fields) => JSON.stringify({ version: '1.0.0', canvasList: [canvas('canvas-00000001')], ...fields })

describe('the document', () => {
  it('is written with its keys in order and 2-space indentation', () => {
    const text = buildProjectFile({
      projectName: 'demo',
      canvasList: [canvas('canvas-0000000a')],
      autoSaveInterval: 300000,
      createdAt: new Date('2026-01-02T03:04:05.006Z'),
      updatedAt: new Date('2026-02-03T04:05:06.007Z')
    })
    expect(text).toBe(`{
  "version": "1.0.0",
  "projectName": "demo",
  "canvasList": [
    {
      "id": "canvas-0000000a",
      "name": "canvas-0000000a",
      "fileName": "canvas-0000000a",
      "components": [],
      "canvasSize": {
        "width": 600,
        "height": 400
      },
      "canvasStyle": {}
    }
  ],
  "settings": {
    "autoSave": true,
    "autoSaveInterval": 5
  },
  "createdAt": "2026-01-02T03:04:05.006Z",
  "updatedAt": "2026-02-03T04:05:06.007Z"
}`)
  })

  it.each([
    ['on with minutes', { autoSave: true, autoSaveInterval: 3 }, 3],
    ['on without minutes', { autoSave: true, autoSaveInterval: 0 }, 5],
    ['on, minutes missing', { autoSave: true }, 5],
    ['off', { autoSave: false, autoSaveInterval: 7 }, 0],
    ['absent', undefined, undefined]
  ])('reads auto-save %s', (_, settings, minutes) => {
    expect(parseProjectFile(projectText({ settings })).value.autoSaveMinutes).toBe(minutes)
  })

  it.each([
    ['no canvas list', { canvasList: undefined }],
    ['a canvas list that is not an array', { canvasList: {} }],
    ['a canvas without an id', { canvasList: [{ ...canvas('x'), id: undefined }] }],
    ['two canvases with one id', { canvasList: [canvas('a'), canvas('a')] }],
    ['components that are not an array', { canvasList: [canvas('a', 'none')] }],
    ['a size that is not a number', { canvasList: [canvas('a', [], { canvasSize: { width: '600', height: 400 } })] }],
    ['no size', { canvasList: [canvas('a', [], { canvasSize: undefined })] }]
  ])('refuses %s before touching the open project', (_, fields) => {
    store.createCanvas('open')
    belongTo('/p/open.ovproject')
    expect(service.processProjectFileContent(projectText(fields), '/p/bad.ovproject')).toBe(false)
    expect(ElMessage.error).toHaveBeenCalledWith('项目文件格式无效')
    expect(store.canvasList.map((c) => c.name)).toEqual(['open'])
    expect(service.currentProjectPath).toBe('/p/open.ovproject')
  })

  it('refuses text that is not JSON as damaged', () => {
    expect(service.processProjectFileContent('{"canvasList": [', '/p/x.ovproject')).toBe(false)
    expect(ElMessage.error).toHaveBeenCalledWith('项目文件格式无效或已损坏')
  })

  it('ignores a leading byte-order mark', () => {
    expect(service.processProjectFileContent('\uFEFF' + projectText({ projectName: 'bom' }), '/p/b.ovproject')).toBe(true)
    expect(service.getProjectName()).toBe('bom')
  })
})

// Nested `depth` levels down from one top-level node.
const nestedTree = (depth) => {
  const root = { id: 'n-1', type: 'div' }
  let node = root
  for (let level = 2; level <= depth; level++) node = (node.children = [{ id: `n-${level}`, type: 'div' }])[0]
  return [root]
}

// The same as a text, for depths past what JSON.stringify can write.
const nestedNodeText = (depth) =>
  Array.from({ length: depth }, (_, i) => `{"id":"n-${i}","type":"div","children":[`).join('') + ']}'.repeat(depth)

describe('hostile project files', () => {
  const button = { id: 'b', type: 'el-button', style: {}, props: {} }
  const inCanvas = (components) => projectText({ projectName: 'hostile', canvasList: [canvas('canvas-00000009', components)] })

  // The user's own project, saved to its file and edited since.
  async function openProject() {
    store.createCanvas('mine')
    store.addComponent({ id: 'own', type: 'ov-button' })
    await service.saveProject('/p/mine.ovproject')
    store.addComponent({ id: 'edited', type: 'ov-button' })
    return { file: host.files.get('/p/mine.ovproject'), tree: JSON.stringify(store.canvasList), canvasId: store.currentCanvasId }
  }

  function expectUntouched(before) {
    expect(JSON.stringify(store.canvasList)).toBe(before.tree)
    expect(store.currentCanvasId).toBe(before.canvasId)
    expect(service.currentProjectPath).toBe('/p/mine.ovproject')
    expect(service.getProjectName()).toBe('未命名项目')
    expect(service.getHasUnsavedChanges()).toBe(true)
  }

  // Neither save nor auto-save writes anything of the refused file: the
  // user's file gets the project that stayed open.
  async function expectOnlyOwnProjectSaved() {
    vi.useFakeTimers()
    service.setAutoSaveInterval(1)
    await vi.advanceTimersByTimeAsync(60000)
    const written = JSON.parse(host.files.get('/p/mine.ovproject'))
    expect(written.canvasList.map((c) => c.name)).toEqual(['mine'])
    expect(written.canvasList[0].components.map((n) => n.id)).toEqual(['own', 'edited'])
    await service.saveProject()
    expect(host.files.get('/p/mine.ovproject')).toContain('"edited"')
    expect([...host.files.keys()]).toEqual(['/p/mine.ovproject'])
  }

  it.each([
    ['a null node', inCanvas([null])],
    ['a node that is a text', inCanvas(['el-button'])],
    ['children that are an object', inCanvas([{ ...button, children: { 0: button } }])],
    ['a node without an id', inCanvas([{ type: 'el-button' }])],
    ['a node whose id is a number', inCanvas([{ ...button, id: 7 }])],
    ['a node without a type', inCanvas([{ id: 'b' }])],
    ['a style that is a text', inCanvas([{ ...button, style: 'color: red' }])],
    ['props that are an array', inCanvas([{ ...button, props: [] }])],
    ['a bad node deep in a container', inCanvas([{ ...button, children: [{ ...button, id: 'c', children: [{ id: 'd', style: null }] }] }])],
    ['a bad node in the second window', projectText({ canvasList: [canvas('canvas-00000001', [button]), canvas('canvas-00000002', [{ id: 'x', type: 'div', children: null }])] })],
    ['a canvas style that is a text', projectText({ canvasList: [canvas('canvas-00000001', [], { canvasStyle: 'white' })] })],
    ['nesting just past the deepest window', inCanvas(nestedTree(101))],
    ['nesting deep enough to overflow a recursive walk', inCanvas(['deep']).replace('"deep"', nestedNodeText(20000))]
  ])('refuses %s and keeps the open project, its path, its state and its file', async (_, text) => {
    const before = await openProject()
    vi.clearAllMocks()
    expect(service.processProjectFileContent(text, '/p/hostile.ovproject')).toBe(false)
    expect(ElMessage.error).toHaveBeenCalledWith('项目文件格式无效')
    expect(ElMessage.success).not.toHaveBeenCalled()
    expectUntouched(before)
    expect(service.undoProjectLoad()).toBe(false)
    await expectOnlyOwnProjectSaved()
  })

  it('opens a tree as deep as a window may be, and odd values that pass are read safely', () => {
    const tree = nestedTree(100)
    tree.push({ id: 'odd', type: 'div', style: { zIndex: { toString: 1, valueOf: 1 }, left: [], width: {} }, name: 5, children: [] })
    expect(service.processProjectFileContent(projectText({ canvasList: [canvas('canvas-00000001', tree)] }), '/p/deep.ovproject')).toBe(true)
    expect(store.findComponentById(store.canvasComponents, 'n-100')).not.toBeNull()
    expect(store.findParentComponent(store.canvasComponents, 'n-100').id).toBe('n-99')
    expect(store.allComponentsFlatList).toHaveLength(101)
    expect(store.currentMaxZIndex).toBe(0)
    store.selectAllComponents()
    store.alignSelectedComponents('left')
    store.copyComponent('odd')
    expect(store.findComponentById(store.canvasComponents, store.pasteComponent()).style.zIndex).toBe(1)
  })

  it('brings the project back when opening fails while the windows are shown', async () => {
    const before = await openProject()
    vi.spyOn(store, 'switchCanvas').mockImplementationOnce(() => {
      throw new Error('render failed')
    })
    const text = projectText({ projectName: 'other', settings: { autoSave: false } })
    expect(service.processProjectFileContent(text, '/p/other.ovproject')).toBe(false)
    expect(ElMessage.error).toHaveBeenCalledWith('项目文件格式无效或已损坏')
    expectUntouched(before)
    expect(service.getAutoSaveInterval()).toBe(0)
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['own', 'edited'])
    await expectOnlyOwnProjectSaved()
    store.addComponent({ type: 'ov-button' })
    expect(store.canvasComponents.at(-1).style.zIndex).toBe(3)
  })
})

describe('opening', () => {
  it('names a file without a project name after the file and opens an empty one with a fresh canvas', () => {
    expect(service.processProjectFileContent(projectText({ canvasList: [] }), '/p/e.ovproject')).toBe(true)
    expect(service.getProjectName()).toBe('e')
    expect(store.canvasList.map((c) => c.name)).toEqual(['新建窗口'])
    expect(service.getHasUnsavedChanges()).toBe(false)
    expect(ElMessage.success).toHaveBeenCalledWith('已成功加载项目: e')
  })

  it('switches to the first canvas, announces the state and places new nodes above the loaded ones', () => {
    const announced = vi.fn()
    document.addEventListener('project-state-changed', announced)
    const tree = [{ id: 'a', type: 'div', style: { zIndex: 7 }, children: [{ id: 'b', type: 'div', style: { zIndex: '12' } }] }]
    const text = projectText({
      projectName: 'p',
      updatedAt: '2026-03-01T00:00:00.000Z',
      canvasList: [canvas('canvas-00000001', tree), canvas('canvas-00000002')]
    })
    expect(service.processProjectFileContent(text, '/p/p.ovproject')).toBe(true)
    expect(store.currentCanvasId).toBe('canvas-00000001')
    expect(store.currentMaxZIndex).toBe(12)
    const id = store.addComponent({ type: 'ov-button' })
    expect(store.findComponentById(store.canvasComponents, id).style.zIndex).toBe(13)
    expect(announced.mock.calls[0][0].detail).toEqual({
      hasUnsavedChanges: false, projectName: 'p', lastSaveTime: new Date('2026-03-01T00:00:00.000Z'), projectPath: '/p/p.ovproject'
    })
    document.removeEventListener('project-state-changed', announced)
  })

  it('opens through the dialog, and a cancel is quiet', async () => {
    host.files.set('/p/a.ovproject', projectText({ projectName: 'a' }))
    expect(await service.loadProject()).toBe(false)
    expect(ElMessage.error).not.toHaveBeenCalled()
    host.openDialogAnswer = '/p/a.ovproject'
    expect(await service.loadProject()).toBe(true)
    expect(service.currentProjectPath).toBe('/p/a.ovproject')
  })

  it.each([
    ['a given path that cannot be read', '/p/missing.ovproject', {}, '无法读取项目文件: 读取文件失败: not found'],
    ['a failing open dialog', undefined, { open_project_dialog: '打开文件对话框失败: boom' }, '打开项目失败: 打开文件对话框失败: boom'],
    ['an empty file', '/p/empty.ovproject', {}, '项目文件内容读取失败'],
    ['a file that is not UTF-8', '/p/latin1.ovproject', {}, '无法读取项目文件: 读取文件失败: stream did not contain valid UTF-8'],
    ['a file that is not JSON', '/p/damaged.ovproject', {}, '项目文件格式无效或已损坏'],
    ['a JSON file that is no project', '/p/list.ovproject', {}, '项目文件格式无效']
  ])('reports %s', async (_, path, failures, message) => {
    host.files.set('/p/empty.ovproject', '')
    host.files.set('/p/list.ovproject', '[{"canvasList": []}]')
    host.files.set('/p/damaged.ovproject', '{"canvasList": [')
    host.files.set('/p/latin1.ovproject', Buffer.from('{"projectName": "caf\xe9"}', 'latin1'))
    host.failures = failures
    expect(await service.loadProject(path)).toBe(false)
    expect(ElMessage.error).toHaveBeenCalledWith(message)
  })

  it('undoing a load brings back the previous project whole, once', async () => {
    store.createCanvas('mine')
    await service.saveProject('/p/mine.ovproject')
    store.addComponent({ id: 'n', type: 'ov-button' })
    service.setAutoSaveInterval(2)
    const before = { path: service.currentProjectPath, name: service.getProjectName(), saved: service.getLastSaveTime() }

    host.files.set('/p/other.ovproject', projectText({ projectName: 'other', settings: { autoSave: false } }))
    expect(await service.loadProject('/p/other.ovproject')).toBe(true)
    expect(service.getAutoSaveInterval()).toBe(0)

    expect(service.undoProjectLoad()).toBe(true)
    expect(store.canvasList.map((c) => c.name)).toEqual(['mine'])
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['n'])
    expect(store.currentMaxZIndex).toBe(1)
    expect(service.currentProjectPath).toBe(before.path)
    expect(service.getProjectName()).toBe(before.name)
    expect(service.getLastSaveTime()).toBe(before.saved)
    expect(service.getHasUnsavedChanges()).toBe(true)
    expect(service.getAutoSaveInterval()).toBe(2)

    await service.saveProject()
    expect(parseProjectFile(host.files.get('/p/mine.ovproject')).value.canvasList[0].components[0].id).toBe('n')
    expect(parseProjectFile(host.files.get('/p/other.ovproject')).value.projectName).toBe('other')

    expect(service.undoProjectLoad()).toBe(false)
    expect(ElMessage.warning).toHaveBeenCalledWith('没有可撤销的项目加载操作')
  })
})

describe('saving', () => {
  it('saves and opens the same design', async () => {
    store.createCanvas('one')
    store.addComponent({ type: 'el-button' })
    const saved = JSON.parse(JSON.stringify(store.canvasList))
    await service.saveProject('/p/round.ovproject')
    store.$reset()
    expect(await service.loadProject('/p/round.ovproject')).toBe(true)
    expect(JSON.parse(JSON.stringify(store.canvasList))).toEqual(saved)
    expect(service.getProjectName()).toBe('未命名项目')
  })

  // The last node's text records the turn it was written in; the host, the
  // turn each piece came in.
  it('a save the user asks for writes a large project over turns of the page, its first pieces sent before the text is whole', async () => {
    let turn = 0
    let lastWrittenAt = null
    const nodes = Array.from({ length: 1500 }, (_, i) => ({ id: `n${i}`, type: 'ov-text', props: { datas: { text: '窗口'.repeat(400) } }, style: {} }))
    nodes.at(-1).props.datas.when = { toJSON: () => { lastWrittenAt = turn; return 'last' } }
    store.canvasList.push(canvas('canvas-00000001', nodes))
    belongTo('/p/large.ovproject')
    const piecesAt = []
    const invoke = host.invoke
    window.__ORVANE_INTERNALS__.invoke = (cmd, args) => {
      piecesAt.push(turn)
      return invoke(cmd, args)
    }
    let clock = 0
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100))
    let saved = null
    service.saveProject().then((result) => { saved = result })
    while (saved === null) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      turn += 1
    }
    now.mockRestore()
    expect(saved).toBe(true)
    expect(lastWrittenAt).toBeGreaterThan(0)
    expect(piecesAt.length).toBeGreaterThan(2)
    expect(piecesAt[0]).toBeLessThan(lastWrittenAt)
    const written = parseProjectFile(host.files.get('/p/large.ovproject')).value.canvasList.at(-1).components
    expect(written.map((node) => node.props.datas.when ?? node.props.datas.text)).toEqual(nodes.map((node, i) => (i === nodes.length - 1 ? 'last' : node.props.datas.text)))
  })

  it('opens a large file as it was saved, every component of it', async () => {
    const nodes = Array.from({ length: 6000 }, (_, i) => ({ id: `n${i}`, type: 'ov-text', name: `文本🪟${i}`, props: { datas: { text: '窗口'.repeat(i % 7) } }, style: { zIndex: i } }))
    store.canvasList.push(canvas('canvas-00000001', nodes))
    store.switchCanvas('canvas-00000001')
    const saved = JSON.parse(JSON.stringify(store.canvasList))
    await service.saveProject('/p/large.ovproject')
    store.$reset()
    expect(await service.loadProject('/p/large.ovproject')).toBe(true)
    expect(JSON.parse(JSON.stringify(store.canvasList))).toEqual(saved)
  })

  it('asks where to save a project never saved; a cancel returns false quietly and keeps it unsaved', async () => {
    store.createCanvas()
    expect(await service.saveProject()).toBe(false)
    expect(host.calls).toEqual([['save_project_dialog', { defaultName: '未命名项目.ovproject' }]])
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(service.getHasUnsavedChanges()).toBe(true)
  })

  it('save as renames the project after the file, writes that name and announces it', async () => {
    store.createCanvas()
    service.setProjectName('old')
    const announced = vi.fn()
    document.addEventListener('project-state-changed', announced)
    host.saveDialogAnswer = 'C:\\work\\demo.ovproject'
    expect(await service.saveProjectAs()).toBe(true)
    document.removeEventListener('project-state-changed', announced)
    expect(service.getProjectName()).toBe('demo')
    expect(JSON.parse(host.files.get('C:\\work\\demo.ovproject')).projectName).toBe('demo')
    expect(announced.mock.calls.at(-1)[0].detail).toMatchObject({ projectName: 'demo', projectPath: 'C:\\work\\demo.ovproject' })
  })

  it('a save as whose write fails keeps the old name', async () => {
    store.createCanvas()
    service.setProjectName('old')
    host.saveDialogAnswer = 'C:\\work\\demo.ovproject'
    host.failures = { save_project_file: '保存文件失败: disk full' }
    expect(await service.saveProjectAs()).toBe(false)
    expect(service.getProjectName()).toBe('old')
  })

  it('dates a later save from the previous one', async () => {
    store.createCanvas()
    await service.saveProject('/p/t.ovproject')
    const previous = service.getLastSaveTime().toISOString()
    await service.saveProject()
    expect(JSON.parse(host.files.get('/p/t.ovproject')).createdAt).toBe(previous)
  })

  it.each([
    ['the write', () => service.saveProject('/p/new.ovproject'), { save_project_file_piece: '保存文件失败: disk full' }, '保存项目失败: 保存文件失败: disk full'],
    ['the save-as write', () => service.saveProjectAs(), { save_project_file: '保存文件失败: disk full' }, '保存项目失败: 保存文件失败: disk full'],
    ['the save dialog', () => service.saveProjectAs(), { save_project_dialog: '保存文件对话框失败: no display' }, '保存项目失败: 保存文件对话框失败: no display']
  ])('reports a failure of %s and keeps the project as it was', async (_, save, failures, message) => {
    store.createCanvas()
    belongTo('/p/old.ovproject')
    service.setProjectName('old')
    host.saveDialogAnswer = '/p/chosen.ovproject'
    host.failures = failures
    expect(await save()).toBe(false)
    expect(ElMessage.error).toHaveBeenCalledWith(message)
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(saveAs).not.toHaveBeenCalled()
    expect(service.getHasUnsavedChanges()).toBe(true)
    expect(service.currentProjectPath).toBe('/p/old.ovproject')
    expect(service.getProjectName()).toBe('old')
  })

  it('offers a download in a page without the native side', async () => {
    delete window.__ORVANE_INTERNALS__
    store.createCanvas()
    expect(await service.saveProject()).toBe(true)
    const [blob, name] = saveAs.mock.calls[0]
    expect(name).toBe('未命名项目.ovproject')
    expect(blob.type).toBe('application/octet-stream')
    expect(JSON.parse(await blob.text()).projectName).toBe('未命名项目')
    expect(service.getHasUnsavedChanges()).toBe(false)
  })

  it('marks unsaved once, with one status event', () => {
    const status = vi.fn()
    document.addEventListener('project-status-changed', status)
    service.markAsUnsaved()
    service.markAsUnsaved()
    expect(status).toHaveBeenCalledTimes(1)
    expect(status.mock.calls[0][0].detail).toEqual({ hasUnsavedChanges: true, projectName: '未命名项目', lastSaveTime: null })
    document.removeEventListener('project-status-changed', status)
  })

  it('a new project is one canvas, untitled and clean, without a status event', () => {
    store.createCanvas('a')
    store.createCanvas('b')
    service.markAsSaved()
    belongTo('/p/x.ovproject')
    const status = vi.fn()
    document.addEventListener('project-status-changed', status)
    service.createNewProject()
    document.removeEventListener('project-status-changed', status)
    expect(status).not.toHaveBeenCalled()
    expect(store.canvasList.map((c) => c.name)).toEqual(['新建窗口'])
    expect(service.currentProjectPath).toBeNull()
    expect(service.getHasUnsavedChanges()).toBe(false)
    expect(ElMessage.success).toHaveBeenCalledWith('已创建新项目')
  })
})

// Values JSON writes its own way: escapes, empty containers, nested arrays,
// members and items that are undefined, a function, NaN, -0, big numbers.
const oddCanvasList = () => [
  {
    id: 'canvas-0000000a', name: '主窗口', fileName: 'main',
    components: [
      { id: 'ov-button-1', type: 'ov-button', visible: true, locked: undefined,
        props: { datas: { id: 'ov-button-1', text: '确定\n"引号"\t\u0001 \u2028', emptyList: [], emptyObject: {}, nested: [[1, [2, {}]], { a: null }], notANumber: NaN, gone: undefined, fn: () => 1 } },
        style: { left: '10px', top: '20px', width: '100px', height: '32px', zIndex: 1 } },
      { id: 'ov-panel-1', type: 'ov-panel', props: { datas: { rows: [{ n: -0 }, { n: 1e21 }, { n: 0.1 }, undefined] } }, style: {},
        children: [{ id: 'ov-text-1', type: 'ov-text', targetSectionId: 'ov-panel-1', props: {}, style: { color: '#606266' } }] }
    ],
    canvasSize: { width: 600, height: 400 }, canvasStyle: { backgroundColor: '#ffffff', opacity: 100 }
  },
  { id: 'canvas-0000000b', name: '空', extra: undefined, fileName: 'empty', components: [], canvasSize: { width: 1, height: 2 } }
]

describe('the written bytes', () => {
  const fields = () => ({
    projectName: '示例', canvasList: useDesignStore().canvasList, autoSaveInterval: 300000,
    createdAt: new Date('2026-01-02T03:04:05.006Z'), updatedAt: new Date('2026-02-03T04:05:06.007Z')
  })

  it.each([
    ['in one pass', (f) => buildProjectFile(f)],
    ['in slices', textInSlices]
  ])('are those of the file format %s, from the live store', async (_, build) => {
    store.canvasList.push(...oddCanvasList())
    expect(await build(fields())).toBe(writtenFixture)
  })

  // A node too large for one slice (a table of many rows) is written a part
  // at a time: the page is free between its rows. Its first and last rows
  // note the turn they are written in.
  it('in slices are those of one pass also for a node too large for one slice, which is written over many turns', async () => {
    let turns = 0
    const writtenAt = []
    const rows = Array.from({ length: 3000 }, (_, i) => ({
      id: `row-${i}`, name: `用户${i}\n"${i}"`, when: new Date(Date.UTC(2026, 0, 1 + (i % 28))), gone: undefined, fn: () => i, tags: i % 7 ? [i, null, undefined, {}] : []
    }))
    for (const at of [0, rows.length - 1]) rows[at].when = { toJSON: () => { writtenAt.push(turns); return 'noted' } }
    // members JSON writes in an order of its own, and one named as an object's prototype
    const datas = Object.assign(JSON.parse('{"b": 1, "2": 2, "__proto__": {"x": [1]}, "1": 1}'), { id: 'ov-table-1', data: [...rows, undefined], columns: [] })
    store.canvasList.push(...oddCanvasList())
    store.canvasList[0].components.push({ id: 'ov-table-1', type: 'ov-table', props: { datas }, style: {} })
    let clock = 0
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100))
    let written = null
    textInSlices(fields()).then((result) => { written = result })
    while (!written) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      turns += 1
    }
    now.mockRestore()
    expect(written).toBe(buildProjectFile(fields()))
    expect(writtenAt[1] - writtenAt[0]).toBeGreaterThan(10)
  })
})

// The host writes only files the user chose in its dialogs: a project opened
// before it kept such choices (from the recent list) is refused.
describe('a file the host does not know as chosen', () => {
  const refusal = (file) => `保存文件失败: 拒绝写入未在文件对话框中选择的位置: ${file}`

  it.each([
    ['writes the file the user confirms in the save dialog', '/p/recent.ovproject', true],
    ['keeps the project unsaved, quietly, when the dialog is cancelled', null, false]
  ])('a save the user asks for opens the save dialog at that file and %s', async (_, answer, saved) => {
    store.createCanvas()
    belongTo('/p/recent.ovproject')
    host.failures = { save_project_file_piece: refusal('/p/recent.ovproject') }
    host.saveDialogAnswer = answer
    expect(await service.saveProject()).toBe(saved)
    expect(host.calls).toContainEqual(['save_project_dialog', { defaultName: 'recent.ovproject', startFolder: '/p' }])
    expect(host.files.has('/p/recent.ovproject')).toBe(saved)
    expect(service.getHasUnsavedChanges()).toBe(!saved)
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(ElMessage.success).toHaveBeenCalledTimes(saved ? 1 : 0)
  })

  it('an auto-save neither asks nor tells a success, and says once that it was not written', async () => {
    vi.useFakeTimers()
    store.createCanvas()
    belongTo('/p/recent.ovproject')
    host.failures = { save_project_file_piece: refusal('/p/recent.ovproject') }
    service.setAutoSaveInterval(1)
    await vi.advanceTimersByTimeAsync(3 * 60000)
    expect(host.calls.filter(([cmd]) => cmd === 'save_project_file_piece')).toHaveLength(3)
    expect(host.calls.some(([cmd]) => cmd === 'save_project_dialog')).toBe(false)
    expect(ElMessage.warning).toHaveBeenCalledTimes(1)
    expect(ElMessage.warning.mock.calls[0][0]).toContain('/p/recent.ovproject')
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(service.getHasUnsavedChanges()).toBe(true)
  })
})

describe('auto-save', () => {
  it('saves an unsaved project that has a path at each tick', async () => {
    vi.useFakeTimers()
    store.createCanvas()
    service.setAutoSaveInterval(1)
    await vi.advanceTimersByTimeAsync(60000)
    expect(host.calls).toEqual([])
    belongTo('/p/auto.ovproject')
    await vi.advanceTimersByTimeAsync(60000)
    expect(host.files.has('/p/auto.ovproject')).toBe(true)
    expect(service.getHasUnsavedChanges()).toBe(false)
    host.calls = []
    await vi.advanceTimersByTimeAsync(60000)
    expect(host.calls).toEqual([])
  })

  it('writes the design as it stood when it began; an edit made meanwhile keeps the project unsaved', async () => {
    store.createCanvas()
    store.addComponent({ id: 'ov-text-1', type: 'ov-text', props: { datas: { text: 'a' } }, style: { left: '10px' } })
    belongTo('/p/auto.ovproject')
    const saving = service.autoSaveProject()
    // a gesture's move, which records no step of its own, and a change in place
    store.updateComponentStyle('ov-text-1', { left: '99px' }, { record: false })
    store.findComponentById(store.canvasComponents, 'ov-text-1').props.datas.text = 'b'
    await saving
    const saved = parseProjectFile(host.files.get('/p/auto.ovproject')).value.canvasList[0].components[0]
    expect([saved.style.left, saved.props.datas.text]).toEqual(['10px', 'a'])
    expect(service.getHasUnsavedChanges()).toBe(true)
    await service.autoSaveProject()
    expect(parseProjectFile(host.files.get('/p/auto.ovproject')).value.canvasList[0].components[0].style.left).toBe('99px')
    expect(service.getHasUnsavedChanges()).toBe(false)
  })

  // Each node ends its slice; an edit after the first slice changes a node
  // written in it and one not yet written.
  describe('with an edit between slices', () => {
    const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0))
    const texts = ['ov-text-1', 'ov-text-3']
    let now
    beforeEach(() => {
      store.createCanvas()
      for (const n of [1, 2, 3]) store.addComponent({ id: `ov-text-${n}`, type: 'ov-text', props: { datas: {} }, style: { left: '10px' } })
      belongTo('/p/auto.ovproject')
      let clock = 0
      now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100))
    })
    afterEach(() => now.mockRestore())
    const moveBoth = (left) => texts.forEach((id) => store.updateComponentStyle(id, { left }, { record: false }))
    const savedLefts = () => parseProjectFile(host.files.get('/p/auto.ovproject')).value.canvasList[0].components.map((node) => node.style.left)

    it('starts the text again and writes the design with the whole edit', async () => {
      const saving = service.autoSaveProject()
      moveBoth('99px')
      await saving
      expect(savedLefts()).toEqual(['99px', '10px', '99px'])
      expect(service.getHasUnsavedChanges()).toBe(false)
    })

    it('gives way to the next tick when edits keep coming, writing nothing', async () => {
      const saving = service.autoSaveProject()
      for (const left of ['1px', '2px', '3px']) {
        moveBoth(left)
        await nextTurn()
      }
      await saving
      expect(host.files.has('/p/auto.ovproject')).toBe(false)
      expect(service.getHasUnsavedChanges()).toBe(true)
      await service.autoSaveProject()
      expect(savedLefts()).toEqual(['3px', '10px', '3px'])
      expect(service.getHasUnsavedChanges()).toBe(false)
    })
  })

  // A second auto-save would share the page's time; one begun during a save
  // the user asked for would overtake that save's pieces.
  it.each([
    ['an auto-save', () => null],
    ['a save the user asked for', () => service.saveProject()]
  ])('starts no auto-save while %s is still being written', async (_, begin) => {
    vi.useFakeTimers()
    store.createCanvas()
    belongTo('/p/auto.ovproject')
    let release
    host.writeHeld = new Promise((resolve) => { release = resolve })
    const asked = begin()
    service.setAutoSaveInterval(1)
    await vi.advanceTimersByTimeAsync(3 * 60000)
    expect(host.calls.filter(([cmd]) => cmd === 'save_project_file_piece')).toHaveLength(1)
    release()
    await vi.advanceTimersByTimeAsync(0)
    expect(await asked).not.toBe(false)
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(service.getHasUnsavedChanges()).toBe(false)
  })

  it('runs no timer at 0 and every 5 minutes by default', async () => {
    vi.useFakeTimers()
    const fresh = new ProjectSaveLoadService()
    belongTo('/p/d.ovproject')
    store.createCanvas()
    fresh.markAsUnsaved()
    await vi.advanceTimersByTimeAsync(299999)
    expect(host.files.size).toBe(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(host.files.size).toBe(1)
    fresh.setAutoSaveInterval(0)
    expect(vi.getTimerCount()).toBe(0)
    expect(fresh.getAutoSaveInterval()).toBe(0)
  })
})

// Which file the open project belongs to, and whether it is saved, follow
// what is shown, whatever saves are still under way.
describe('the open file and the unsaved mark', () => {
  const holdWrites = () => {
    let release
    host.writeHeld = new Promise((resolve) => { release = resolve })
    return () => {
      host.writeHeld = null
      release()
    }
  }
  const namesIn = (path) => parseProjectFile(host.files.get(path)).value.canvasList.map((c) => c.name)

  it.each([
    ['an open', () => service.loadProject('/p/b.ovproject'), '/p/b.ovproject'],
    ['a new project', () => service.createNewProject(), null]
  ])('an auto-save still being written when %s completes leaves the next project its own file', async (_, replace, path) => {
    host.files.set('/p/b.ovproject', projectText({ projectName: 'b', canvasList: [canvas('canvas-0000000b')] }))
    store.createCanvas('a')
    await service.saveProject('/p/a.ovproject')
    store.renameCanvas(store.currentCanvasId, 'a2')
    const release = holdWrites()
    const autoSaving = service.autoSaveProject()
    await vi.waitFor(() => expect(host.calls.some(([cmd]) => cmd === 'save_project_file_piece')).toBe(true))
    await replace()
    release()
    await autoSaving
    expect(namesIn('/p/a.ovproject')).toEqual(['a2'])
    expect(service.currentProjectPath).toBe(path)
    store.createCanvas('edit of the next')
    expect(service.getHasUnsavedChanges()).toBe(true)
    host.saveDialogAnswer = '/p/new.ovproject'
    await service.saveProject()
    expect(namesIn('/p/a.ovproject')).toEqual(['a2'])
    expect(namesIn(path ?? '/p/new.ovproject')).toContain('edit of the next')
  })

  it('an auto-save whose text is not whole when another project opens writes nothing', async () => {
    let clock = 0
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100))
    store.createCanvas('a')
    for (const n of [1, 2, 3]) store.addComponent({ id: `ov-text-${n}`, type: 'ov-text', props: { datas: {} }, style: {} })
    belongTo('/p/a.ovproject')
    const autoSaving = service.autoSaveProject()
    service.processProjectFileContent(projectText({ projectName: 'b' }), '/p/b.ovproject')
    await autoSaving
    now.mockRestore()
    expect(host.calls).toEqual([])
    expect(service.currentProjectPath).toBe('/p/b.ovproject')
    expect(service.getHasUnsavedChanges()).toBe(false)
  })

  it.each([
    ['save', () => service.saveProject('/p/s.ovproject'), 'save_project_file_piece'],
    ['save as', () => service.saveProjectAs(), 'save_project_file']
  ])('an edit made while the %s is written keeps the project unsaved', async (_, save, command) => {
    host.saveDialogAnswer = '/p/s.ovproject'
    store.createCanvas('a')
    const release = holdWrites()
    const saving = save()
    await vi.waitFor(() => expect(host.calls.some(([cmd]) => cmd === command)).toBe(true))
    store.addComponent({ id: 'late', type: 'ov-button' })
    release()
    expect(await saving).toBe(true)
    expect(service.getHasUnsavedChanges()).toBe(true)
  })

  // The tick comes while the dialog is open; the writes are then let go in
  // the order they were asked for, the auto-save's first piece before the
  // save as's file. The project's text takes several pieces.
  it.each([
    ['the same file', '/p/a.ovproject'],
    ['another file', '/p/other.ovproject']
  ])('an auto-save due while a save as asks for its file leaves %s to the save as, with no error', async (_, chosen) => {
    store.createCanvas('a')
    for (const n of [1, 2, 3]) store.addComponent({ id: `ov-text-${n}`, type: 'ov-text', props: { datas: { text: '窗'.repeat(300000) } }, style: {} })
    belongTo('/p/a.ovproject')
    let answer
    host.dialogHeld = new Promise((resolve) => { answer = resolve })
    host.saveDialogAnswer = chosen
    const savingAs = service.saveProjectAs()
    await vi.waitFor(() => expect(host.calls.some(([cmd]) => cmd === 'save_project_dialog')).toBe(true))
    const release = holdWrites()
    const autoSaving = service.autoSaveProject()
    const asked = (command) => vi.waitFor(() => expect(host.calls.some(([cmd]) => cmd === command)).toBe(true))
    // an auto-save that waits for the save as writes nothing: its tick passes
    await Promise.race([asked('save_project_file_piece'), autoSaving])
    answer()
    await asked('save_project_file')
    release()
    const [savedAs] = await Promise.all([savingAs, autoSaving])
    expect(savedAs).toBe(true)
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(namesIn(chosen)).toEqual(['a'])
    expect(service.currentProjectPath).toBe(chosen)
    expect(service.getHasUnsavedChanges()).toBe(false)
  })

  it('a save as waits for an auto-save still being written, so neither overtakes the other', async () => {
    store.createCanvas('a')
    await service.saveProject('/p/a.ovproject')
    store.createCanvas('b')
    const release = holdWrites()
    const autoSaving = service.autoSaveProject()
    await vi.waitFor(() => expect(host.calls.some(([cmd]) => cmd === 'save_project_file_piece')).toBe(true))
    let autoSaveWrittenWhenAsked = null
    Object.defineProperty(host, 'saveDialogAnswer', {
      get: () => {
        autoSaveWrittenWhenAsked = namesIn('/p/a.ovproject').includes('b')
        return '/p/a.ovproject'
      }
    })
    const savingAs = service.saveProjectAs()
    release()
    await Promise.all([autoSaving, savingAs])
    expect(autoSaveWrittenWhenAsked).toBe(true)
  })

  it('follows whether the design shown is the one saved, through undo and redo', async () => {
    store.createCanvas('a')
    store.addComponent({ id: 'one', type: 'ov-button' })
    await service.saveProject('/p/u.ovproject')
    const steps = [
      ['undo past the save', () => store.undo(), true],
      ['redo back to it', () => store.redo(), false],
      ['an edit after it', () => store.addComponent({ id: 'two', type: 'ov-button' }), true],
      ['undo of that edit', () => store.undo(), false],
      ['a window renamed, which undo does not take back', () => store.renameCanvas(store.currentCanvasId, 'b'), true],
      ['undo past the save again', () => store.undo(), true],
      ['redo to the saved tree, under the new name', () => store.redo(), true]
    ]
    const marks = []
    for (const [, step] of steps) {
      step()
      marks.push(service.getHasUnsavedChanges())
      // the editor's next edit comes in a later turn than the step
      await nextTick()
    }
    expect(marks).toEqual(steps.map(([, , unsaved]) => unsaved))
  })

  it('tells each change of the mark an undo makes', async () => {
    store.createCanvas('a')
    store.addComponent({ id: 'one', type: 'ov-button' })
    await service.saveProject('/p/u.ovproject')
    const status = vi.fn()
    document.addEventListener('project-status-changed', status)
    store.undo()
    store.redo()
    document.removeEventListener('project-status-changed', status)
    expect(status.mock.calls.map(([event]) => event.detail.hasUnsavedChanges)).toEqual([true, false])
  })
})
