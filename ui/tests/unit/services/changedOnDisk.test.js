import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { setActivePinia, createPinia } from 'pinia'

vi.mock('element-plus', async (importOriginal) => ({
  ...(await importOriginal()),
  ElMessage: { success: vi.fn(), error: vi.fn(), warning: vi.fn() }
}))
vi.mock('file-saver', () => ({ saveAs: vi.fn() }))

const { ElMessage } = await import('element-plus')
const { projectSaveLoadService: service } = await import('@/services/project/projectSaveLoadService')
const { useDesignStore } = await import('@/stores/designStore')
const { answerChangedFile, changedFileQuestion } = await import('@/services/project/changedFileQuestion')

const FILE = '/p/shared.ovproject'
const CHANGED = '保存文件失败: 文件在本窗口上次读取或保存之后已被其他窗口或程序改动，这次保存没有写入'
const projectText = (name) => JSON.stringify({ version: '1.0.0', projectName: name, canvasList: [{ id: 'canvas-00000001', name: 'w', fileName: 'w', components: [], canvasSize: { width: 600, height: 400 }, canvasStyle: {} }] })

// The native side as one window meets it: each file has a version, and the
// window remembers the one it last read or wrote; a save over another is
// refused unless it overwrites.
function fakeHost() {
  const host = {
    files: new Map(),
    versions: new Map(),
    seen: new Map(),
    saveDialogAnswer: null,
    calls: [],
    // another program window or another program writes the file
    writeElsewhere(path, text) {
      host.files.set(path, text)
      host.versions.set(path, (host.versions.get(path) ?? 0) + 1)
    },
    changed(path) {
      return host.files.has(path) && host.seen.has(path) && host.seen.get(path) !== host.versions.get(path)
    },
    write(path, text) {
      host.writeElsewhere(path, text)
      host.seen.set(path, host.versions.get(path))
    },
    async invoke(cmd, args) {
      host.calls.push([cmd, args])
      switch (cmd) {
        case 'read_project_document':
          host.seen.set(args.filePath, host.versions.get(args.filePath))
          return { document: JSON.parse(host.files.get(args.filePath)) }
        case 'save_project_file':
          if (!args.overwrite && host.changed(args.filePath)) throw CHANGED
          host.write(args.filePath, args.content)
          return null
        case 'save_project_file_piece':
          if (args.first) Object.assign(host, { partial: '', overwrite: args.overwrite === true })
          if (!host.overwrite && host.changed(args.filePath)) throw CHANGED
          host.partial += args.content
          if (args.last) host.write(args.filePath, host.partial)
          return 'save-1'
        case 'save_project_dialog':
          return host.saveDialogAnswer
        default:
          return null
      }
    }
  }
  return host
}

let host
let store

beforeEach(async () => {
  setActivePinia(createPinia())
  host = fakeHost()
  window.__ORVANE_INTERNALS__ = { invoke: host.invoke }
  service.setAutoSaveInterval(0)
  store = useDesignStore()
  for (const level of ['log', 'warn', 'error', 'debug']) vi.spyOn(console, level).mockImplementation(() => {})
  host.write(FILE, projectText('共享'))
  expect(await service.loadProject(FILE)).toBe(true)
  vi.clearAllMocks()
  host.calls = []
})

afterEach(() => {
  answerChangedFile('cancel')
  service.setAutoSaveInterval(0)
  delete window.__ORVANE_INTERNALS__
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const edit = () => store.updateCanvasStyle({ background: `#${Math.random().toString(16).slice(2, 8)}` })
const savedName = () => JSON.parse(host.files.get(FILE)).projectName

// The question opens; the user answers `choice` once it is shown.
async function answerWhenAsked(choice) {
  await vi.waitFor(() => expect(changedFileQuestion()).not.toBeNull())
  expect(changedFileQuestion().path).toBe(FILE)
  answerChangedFile(choice)
}

describe('a save the user asked for, of a file changed elsewhere', () => {
  it.each([
    ['cancel', false, '别处'],
    ['replace', true, '本窗口'],
    ['saveAs', true, '别处']
  ])('asks first, and on %s saves: %s, the file then holding what %s wrote', async (choice, saved, holder) => {
    host.writeElsewhere(FILE, projectText('别处'))
    service.setProjectName('本窗口')
    edit()
    host.saveDialogAnswer = '/p/elsewhere.ovproject'
    const saving = service.saveProject()
    await answerWhenAsked(choice)
    expect(await saving).toBe(saved)
    expect(savedName()).toBe(holder)
    expect(service.getHasUnsavedChanges()).toBe(!saved)
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(ElMessage.success).toHaveBeenCalledTimes(saved ? 1 : 0)
    if (choice === 'saveAs') {
      // named after the file it went to, as any save as
      expect(JSON.parse(host.files.get('/p/elsewhere.ovproject')).projectName).toBe('elsewhere')
      expect(service.currentProjectPath).toBe('/p/elsewhere.ovproject')
    }
  })

  it('after a replace, saves again without asking: what it wrote is its own', async () => {
    host.writeElsewhere(FILE, projectText('别处'))
    edit()
    const saving = service.saveProject()
    await answerWhenAsked('replace')
    expect(await saving).toBe(true)
    edit()
    expect(await service.saveProject()).toBe(true)
    expect(changedFileQuestion()).toBeNull()
  })

  it.each([
    ['cancel', false, 0],
    ['saveAs', true, 1]
  ])('asks once for two saves that meet the change together, and on %s both take the outcome', async (choice, saved, dialogs) => {
    host.writeElsewhere(FILE, projectText('别处'))
    host.saveDialogAnswer = '/p/elsewhere.ovproject'
    edit()
    const saves = [service.saveProject(), service.saveProject()]
    await answerWhenAsked(choice)
    expect(await Promise.all(saves)).toEqual([saved, saved])
    expect(host.calls.filter(([cmd]) => cmd === 'save_project_dialog')).toHaveLength(dialogs)
    expect(savedName()).toBe('别处')
  })
})

describe('an auto-save of a file changed elsewhere', () => {
  it('writes nothing, asks nothing and says once that the file was changed, until it is saved again', async () => {
    vi.useFakeTimers()
    host.writeElsewhere(FILE, projectText('别处'))
    edit()
    service.setAutoSaveInterval(1)
    await vi.advanceTimersByTimeAsync(3 * 60000)
    expect(host.calls.filter(([cmd]) => cmd === 'save_project_file_piece').length).toBe(3)
    expect(savedName()).toBe('别处')
    expect(changedFileQuestion()).toBeNull()
    expect(ElMessage.warning).toHaveBeenCalledTimes(1)
    expect(ElMessage.warning.mock.calls[0][0]).toContain('已被其他窗口或程序改动')
    expect(ElMessage.warning.mock.calls[0][0]).toContain(FILE)
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(service.getHasUnsavedChanges()).toBe(true)

    // the user replaces it; a later change elsewhere is told again, once
    const saving = service.saveProject()
    await answerWhenAsked('replace')
    expect(await saving).toBe(true)
    host.writeElsewhere(FILE, projectText('又一次'))
    edit()
    await vi.advanceTimersByTimeAsync(2 * 60000)
    expect(ElMessage.warning).toHaveBeenCalledTimes(2)
    expect(savedName()).toBe('又一次')
  })
})
