import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { setActivePinia, createPinia } from 'pinia'

vi.mock('element-plus', async (importOriginal) => ({
  ...(await importOriginal()),
  ElMessage: { success: vi.fn(), error: vi.fn(), warning: vi.fn() }
}))

const { projectSaveLoadService: service } = await import('@/services/project/projectSaveLoadService')
const { useDesignStore } = await import('@/stores/designStore')
const { openProject } = await import('@/services/project/openProject')
const { buildProjectFile } = await import('@/utils/projectFile')
const { writeAheadWhenIdle } = await import('@/services/project/windowTexts')
const { ElMessage } = await import('element-plus')

const FILE = '/p/kept.ovproject'
const NOT_KEPT = '要写入的文本已不在内存中'
let files
// text id -> the text the host keeps under it; the ids the saves named
let hostTexts
let namedTexts
let store
// window id -> how often its last node was written
let written

beforeEach(() => {
  setActivePinia(createPinia())
  files = new Map()
  hostTexts = new Map()
  namedTexts = []
  // the host as the page meets it: the texts it keeps, and a save naming one it does not hold failing whole
  window.__ORVANE_INTERNALS__ = {
    async invoke(cmd, args) {
      if (cmd === 'keep_project_text') {
        if (!args.first && !hostTexts.has(args.textId)) throw NOT_KEPT
        hostTexts.set(args.textId, (args.first ? '' : hostTexts.get(args.textId)) + args.content)
        return null
      }
      if (cmd === 'forget_project_texts') {
        for (const id of args.textIds) hostTexts.delete(id)
        return null
      }
      if (cmd === 'save_project_file') files.set(args.filePath, args.content)
      if (cmd !== 'save_project_file_piece') return null
      if (args.keptText !== undefined) {
        namedTexts.push(args.keptText)
        if (!hostTexts.has(args.keptText)) throw `保存文件失败: ${NOT_KEPT}`
      }
      files.partial = (args.first ? '' : files.partial) + args.content + (hostTexts.get(args.keptText) ?? '')
      if (args.last) files.set(args.filePath, files.partial)
      return 'save-1'
    }
  }
  service.setAutoSaveInterval(0)
  store = useDesignStore()
  written = {}
  // three windows, each too large to go into the file in one run
  for (const w of [1, 2, 3]) {
    const id = `canvas-0000000${w}`
    const nodes = Array.from({ length: 250 }, (_, i) => ({ id: `${id}-n${i}`, type: 'ov-text', props: { datas: { text: `窗口${w}-${i}`, tags: [i, 'a'] } }, style: { left: `${i}px` } }))
    nodes.at(-1).props.datas.when = { toJSON: () => { written[id] = (written[id] ?? 0) + 1; return 'last' } }
    store.canvasList.push({ id, name: `窗口${w}`, fileName: `window${w}`, components: nodes, canvasSize: { width: 600, height: 400 }, canvasStyle: {} })
  }
  store.switchCanvas('canvas-00000001')
  openProject.replaced(FILE, { unsaved: true })
  for (const level of ['log', 'warn', 'error', 'debug']) vi.spyOn(console, level).mockImplementation(() => {})
})

afterEach(() => {
  delete window.__ORVANE_INTERNALS__
  vi.restoreAllMocks()
})

// The file a save writes is the design as it stands, to the byte but for its dates.
const undated = (text) => text.replace(/"(createdAt|updatedAt)": "[^"]*"/g, '"$1": ""')
// Gives how often the save wrote each window's last node.
async function savedMatchesDesign(save = () => service.saveProject(FILE)) {
  const before = { ...written }
  expect(await save()).toBe(true)
  const bySave = Object.fromEntries(Object.entries(written).filter(([id, n]) => n !== (before[id] ?? 0)).map(([id, n]) => [id, n - (before[id] ?? 0)]))
  expect(undated(files.get(FILE))).toBe(undated(buildProjectFile(service.documentFields(new Date()))))
  return bySave
}

// The host will not hold a text (past what it holds at most).
function refuseToKeep() {
  const invoke = window.__ORVANE_INTERNALS__.invoke
  window.__ORVANE_INTERNALS__.invoke = async (cmd, args) => {
    if (cmd === 'keep_project_text') throw '文本超出了可以保留的大小'
    return invoke(cmd, args)
  }
}

const nodeOf = (canvasId, at = 0) => store.canvasList.find((c) => c.id === canvasId).components[at]

describe('a save after one', () => {
  it('writes again only the window shown', async () => {
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 1, 'canvas-00000002': 1, 'canvas-00000003': 1 })
    store.updateComponentStyle(nodeOf('canvas-00000001').id, { left: '99px' })
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 1 })
  })

  // Each way a window other than the one just saved from can change before the next save, the
  // texts of the windows not shown kept by the page, or by the host.
  it.each([
    ['a window shown and edited, then left', () => {
      store.switchCanvas('canvas-00000002')
      store.updateComponentStyle(nodeOf('canvas-00000002').id, { left: '7px' })
      store.switchCanvas('canvas-00000001')
    }],
    ['a window shown whose editor wrote into a node without a step', () => {
      store.switchCanvas('canvas-00000003')
      nodeOf('canvas-00000003', 5).props.datas.text = '编辑器写入'
      store.switchCanvas('canvas-00000001')
    }],
    ['a window not shown renamed, resized through its row and given a file name', () => {
      store.renameCanvas('canvas-00000002', '改名')
      store.canvasList[1].fileName = 'renamed'
    }],
    ['a window removed and one added', () => {
      store.removeCanvas('canvas-00000002')
      store.createCanvas('新窗口')
    }],
    ['the windows put in another order', () => {
      store.canvasList.reverse()
    }],
    ['a window added without a component list', () => {
      store.canvasList.push({ id: 'canvas-0000000a', name: '外来', canvasSize: { width: 1, height: 1 } })
    }]
  ].flatMap(([what, change]) => [[what, 'the page', change], [what, 'the host', change]]))('writes %s as it stands, the texts kept by %s', async (_, keeper, change) => {
    if (keeper === 'the page') refuseToKeep()
    await savedMatchesDesign()
    if (keeper === 'the host') {
      await writeAheadWhenIdle(store)
      expect(hostTexts.size).toBe(2)
    }
    change()
    openProject.edited()
    await savedMatchesDesign()
  })

  it('does not keep the text of a window shown while its text was being written', async () => {
    // each text its own slice, so the save runs over many turns of the page
    let clock = 0
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100))
    let switched = false
    const twoBegun = () => (written['canvas-00000002'] ?? 0) > 0
    const saving = service.saveProject(FILE, { inSlices: true })
    while (!switched) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      // the second window's last node is written: its text is not yet handed on whole
      if (twoBegun()) {
        store.switchCanvas('canvas-00000002')
        nodeOf('canvas-00000002').props.datas.text = '在保存时改动'
        store.switchCanvas('canvas-00000001')
        switched = true
      }
    }
    await saving
    vi.mocked(performance.now).mockRestore()
    openProject.edited()
    await savedMatchesDesign()
  })
})

describe('texts written ahead', () => {
  it('are written while the page is idle and a save then writes the windows not shown from them', async () => {
    await writeAheadWhenIdle(store)
    expect(written).toEqual({ 'canvas-00000002': 1, 'canvas-00000003': 1 })
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 1 })
  })

  it('of a window that is shown on the way are not kept', async () => {
    const ahead = writeAheadWhenIdle(store)
    store.switchCanvas('canvas-00000002')
    nodeOf('canvas-00000002').props.datas.text = '显示后改动'
    store.switchCanvas('canvas-00000001')
    await ahead
    openProject.edited()
    await savedMatchesDesign()
  })

  it('leave a window holding a value JSON cannot write to the save, which tells it', async () => {
    nodeOf('canvas-00000002').props.datas.size = 10n
    await writeAheadWhenIdle(store)
    expect(await service.saveProject(FILE)).toBe(false)
    delete nodeOf('canvas-00000002').props.datas.size
    await savedMatchesDesign()
  })
})

describe('texts the host keeps', () => {
  const kept = () => [...hostTexts.values()]

  it('are handed to it while the page is idle, and a save names them instead of carrying them', async () => {
    await writeAheadWhenIdle(store)
    expect(hostTexts.size).toBe(2)
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 1 })
    expect(new Set(namedTexts)).toEqual(new Set(hostTexts.keys()))
    expect(files.get(FILE)).toContain(kept()[0])
  })

  it('are let go of once their window is shown, or the project is left', async () => {
    await writeAheadWhenIdle(store)
    const [one, two] = [...hostTexts.keys()]
    store.switchCanvas('canvas-00000002')
    expect([...hostTexts.keys()]).toEqual([two])
    store.updateComponentStyle(nodeOf('canvas-00000002').id, { left: '3px' })
    store.switchCanvas('canvas-00000001')
    openProject.edited()
    await savedMatchesDesign()
    expect(namedTexts).not.toContain(one)
    service.createNewProject()
    expect(hostTexts.size).toBe(0)
  })

  it('written afresh when the host let one go, the save then landing whole and telling nothing', async () => {
    ElMessage.error.mockClear()
    await writeAheadWhenIdle(store)
    hostTexts.clear()
    // the window shown once in the pass the host failed, once in the pass after
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 2, 'canvas-00000002': 1, 'canvas-00000003': 1 })
    expect(ElMessage.error).not.toHaveBeenCalled()
    // and handed to it again while idle
    await writeAheadWhenIdle(store)
    expect(hostTexts.size).toBe(2)
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 1 })
  })

  // The host ends the save at the piece naming the text it let go of, and
  // refuses the pieces after it for that; their answers may reach the page first.
  it('written afresh too when a later piece\'s refusal arrives before the answer to the piece that named the text', async () => {
    ElMessage.error.mockClear()
    await writeAheadWhenIdle(store)
    const [gone] = hostTexts.keys()
    hostTexts.delete(gone)
    const invoke = window.__ORVANE_INTERNALS__.invoke
    let ended = false
    let refusedLater
    const laterRefused = new Promise((resolve) => { refusedLater = resolve })
    window.__ORVANE_INTERNALS__.invoke = async (cmd, args) => {
      if (cmd !== 'save_project_file_piece') return invoke(cmd, args)
      if (args.first) ended = false
      else if (ended) {
        refusedLater()
        throw '保存文件失败: 此文件的另一次保存已经开始，这次保存没有写完'
      }
      if (args.keptText === gone) {
        ended = true
        await laterRefused
      }
      return invoke(cmd, args)
    }
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 2, 'canvas-00000002': 1, 'canvas-00000003': 1 })
    expect(ElMessage.error).not.toHaveBeenCalled()
  })

  it('stay with the page when the host will not hold them', async () => {
    refuseToKeep()
    await writeAheadWhenIdle(store)
    expect(await savedMatchesDesign()).toEqual({ 'canvas-00000001': 1 })
    expect(namedTexts).toEqual([])
  })
})
