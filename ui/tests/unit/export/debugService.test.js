import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import JSZip from 'jszip'
import 'fake-indexeddb/auto'
import { setActivePinia, createPinia } from 'pinia'

const { VueProjectDebugService } = await import('@/services/debug/vueProjectDebugService')
const { VueProjectExportService } = await import('@/services/export/vueProjectExportService')
const { VueFileIncrementalUpdater } = await import('@/services/debug/vueFileIncrementalUpdater')
const { componentDatabaseService } = await import('@/services/registry/componentDatabaseService')
const { autoComponentLoader } = await import('@/utils/autoComponentLoader')
const { useDesignStore } = await import('@/stores/designStore')

afterEach(() => componentDatabaseService.initialize())
vi.setConfig({ testTimeout: 60000 })

const PROJECT = '/cache/debug-workspace/debug-project'

// The native side as an in-memory disk.
function fakeNative({ environment = true, console: consoleStart } = {}) {
  const files = new Map()
  const blobs = new Map()
  const api = {
    checkBuildEnvironment: vi.fn(async () => ({ success: environment })),
    saveBlobToTemp: vi.fn(async (bytes, name) => {
      blobs.set(name, bytes)
      return `/private-temp/${name}`
    }),
    extractZip: vi.fn(async (zipPath, extractTo) => {
      const zip = await JSZip.loadAsync(blobs.get(zipPath.split('/').pop()))
      for (const entry of Object.values(zip.files)) {
        if (!entry.dir) files.set(`${extractTo}/${entry.name}`, await entry.async('string'))
      }
      return null
    }),
    saveProjectFile: vi.fn(async (path, content) => {
      files.set(path, content)
      return null
    }),
    readProjectFile: vi.fn(async (path) => {
      if (!files.has(path)) throw new Error(`文件未找到: ${path}`)
      return { content: files.get(path) }
    })
  }
  const host = {
    appCacheDir: vi.fn(async () => '/cache'),
    joinPath: vi.fn(async (...parts) => parts.join('/')),
    pathExists: vi.fn(async (path) => files.has(path) || [...files.keys()].some((f) => f.startsWith(`${path}/`))),
    runShellScope: vi.fn(consoleStart ?? (async () => ({ pid: 4242 }))),
    openPath: vi.fn(async () => {})
  }
  return { api, host, files, blobs }
}

function setup(options = {}) {
  const native = fakeNative(options)
  const message = { error: vi.fn(), warning: vi.fn(), info: vi.fn(), success: vi.fn() }
  const notify = vi.fn()
  const imageCache = { initialize: vi.fn(async () => {}), isNetworkImage: () => false }
  const exportService = new VueProjectExportService({ registry: autoComponentLoader, imageCache, message })
  const updater = new VueFileIncrementalUpdater()
  const service = new VueProjectDebugService({
    api: native.api, host: native.host, exportService, updater, message, notify
  })
  return { ...native, message, notify, service, updater }
}

// Runs the timers and the writes they start until the update has settled.
async function settle(service) {
  for (let i = 0; i < 50; i += 1) {
    await vi.advanceTimersByTimeAsync(100)
    await vi.dynamicImportSettled()
    if (!service.isUpdatingFiles && service.updateDebounceTimer === null) return
  }
  throw new Error('the update did not settle')
}

const button = (id, text) => ({ id, type: 'ov-button', name: id, props: { datas: { buttonText: text } }, style: { left: '10px', top: '10px' } })

let store
beforeEach(async () => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  await autoComponentLoader.initialize()
  setActivePinia(createPinia())
  store = useDesignStore()
  store.initializeDesigner('主窗口')
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

async function started(options) {
  const world = setup(options)
  store.addComponent(button('ov-button-1', '你好'))
  const reply = await world.service.startDebugMode(store.canvasList, store)
  return { ...world, reply }
}

describe('starting', () => {
  it('writes the project, runs the start script through the debug console and announces the loopback address', async () => {
    const { reply, files, blobs, host, notify, message, service } = await started()
    expect(reply).toEqual({ success: true, debugUrl: 'http://127.0.0.1:3000', debugProjectPath: PROJECT })
    expect(files.get(`${PROJECT}/src/views/Page.vue`)).toContain('你好')
    expect(files.get(`${PROJECT}/src/components/index.js`)).toContain("import.meta.glob('./**/*/index.vue'")
    expect(files.has(`${PROJECT}/src/components/basic/button/index.vue`)).toBe(true)
    expect(files.get(`${PROJECT}/src/router/index.js`)).toContain("meta: { title: '主窗口' }")
    const script = new TextDecoder().decode(blobs.get('debug_start.sh'))
    expect(script).toContain(`project_dir='${PROJECT}'`)
    expect(script).toContain('--strictPort --host 127.0.0.1')
    expect(host.runShellScope).toHaveBeenCalledWith('debug-console', ['/private-temp/debug_start.sh'])
    expect(message.info.mock.calls.map((c) => c[0])).toEqual(['正在启动调试模式...', '首次启动调试模式，正在初始化项目...'])
    expect(notify).toHaveBeenCalledWith(expect.objectContaining({ title: '调试模式已启动', type: 'success', duration: 8000 }))
    expect(notify.mock.calls[0][0].message).toContain('http://127.0.0.1:3000')
    expect(service.getDebugStatus()).toEqual({ isDebugging: true, debugUrl: 'http://127.0.0.1:3000', debugProjectPath: PROJECT, isWatchingCanvas: true })
  })

  it('fails without Node.js or npm and stays off', async () => {
    const { reply, message, service, host } = await started({ environment: false })
    expect(reply).toEqual({ success: false, message: 'Node.js或npm环境不可用，请确保已正确安装Node.js' })
    expect(message.error).toHaveBeenCalledWith('启动调试模式失败: Node.js或npm环境不可用，请确保已正确安装Node.js')
    expect(service.isDebugging).toBe(false)
    expect(host.runShellScope).not.toHaveBeenCalled()
  })

  it('a start script that cannot run is told once and debug mode stays off', async () => {
    const { reply, message, notify, service, api } = await started({ console: async () => { throw new Error('No such file or directory (os error 2)') } })
    expect(reply).toEqual({ success: false, message: 'No such file or directory (os error 2)' })
    expect(message.error.mock.calls).toEqual([[{ message: '启动开发服务器失败: No such file or directory (os error 2)', duration: 5000 }]])
    expect(message.success).not.toHaveBeenCalled()
    expect(notify).not.toHaveBeenCalled()
    expect(service.getDebugStatus()).toMatchObject({ isDebugging: false, debugUrl: null, isWatchingCanvas: false })
    const calls = api.saveProjectFile.mock.calls.length
    vi.useFakeTimers()
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '之后' } })
    await vi.advanceTimersByTimeAsync(1000)
    expect(api.saveProjectFile.mock.calls.length).toBe(calls)
  })

  // the notification says where the dev server runs, as the host answered
  it.each([
    [{ pid: 1, terminal: 'gnome-terminal' }, '终端 gnome-terminal 已打开，正在自动安装依赖并启动开发服务器，地址: http://127.0.0.1:3000'],
    [{ pid: 1, log: '/private-temp/debug-console.log' }, '正在后台自动安装依赖并启动开发服务器（输出写入 /private-temp/debug-console.log），地址: http://127.0.0.1:3000']
  ])('a console started as %j is announced as %j', async (answer, text) => {
    const { reply, notify, message } = await started({ console: async () => answer })
    expect(reply.success).toBe(true)
    expect(notify.mock.calls).toEqual([[{ title: '调试模式已启动', message: text, type: 'success', duration: 8000 }]])
    expect(message.success).not.toHaveBeenCalled()
  })

  it('starting again while running regenerates the project and keeps the console', async () => {
    const { service, host, message } = await started()
    const again = await service.startDebugMode(store.canvasList, store)
    expect(again).toEqual({ success: true, debugUrl: 'http://127.0.0.1:3000', debugProjectPath: PROJECT })
    expect(message.info).toHaveBeenCalledWith('调试模式已在运行中，将在现有窗口中显示')
    expect(host.runShellScope).toHaveBeenCalledTimes(1)
  })
})

describe('following the design store', () => {
  const page = (files, name = 'Page') => files.get(`${PROJECT}/src/views/${name}.vue`)

  it('two edits within the debounce make one update; undo, redo and window style edits reach the page', async () => {
    const { service, files, api } = await started()
    vi.useFakeTimers()
    const writes = () => api.saveProjectFile.mock.calls.filter(([path]) => path.endsWith('Page.vue')).length
    const before = writes()
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '一' } })
    await vi.advanceTimersByTimeAsync(200)
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '二' } })
    await vi.advanceTimersByTimeAsync(299)
    expect(writes()).toBe(before)
    await settle(service)
    expect(writes()).toBe(before + 1)
    expect(page(files)).toContain('二')

    store.undo()
    await settle(service)
    expect(page(files)).toContain('一')
    store.redo()
    await settle(service)
    expect(page(files)).toContain('二')
    store.updateCanvasStyle({ backgroundColor: '#123456' })
    await settle(service)
    expect(page(files)).toContain('#123456')

    const quiet = writes()
    store.switchCanvas(store.currentCanvasId)
    store.selectComponent('ov-button-1')
    await vi.advanceTimersByTimeAsync(1000)
    expect(writes()).toBe(quiet)
  })

  it('an edit made while an update runs is not lost: one trailing update follows', async () => {
    const { service, files, api } = await started()
    vi.useFakeTimers()
    let release
    const gate = new Promise((resolve) => { release = resolve })
    const write = api.saveProjectFile.getMockImplementation()
    api.saveProjectFile.mockImplementationOnce(async (path, content) => {
      await gate
      return write(path, content)
    })
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '慢' } })
    await vi.advanceTimersByTimeAsync(300)
    expect(service.isUpdatingFiles).toBe(true)
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '第二' } })
    await vi.advanceTimersByTimeAsync(300)
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '第三' } })
    await vi.advanceTimersByTimeAsync(300)
    const calls = api.saveProjectFile.mock.calls.length
    release()
    // the running update ends with its 200 ms pause, then one more update runs
    await vi.advanceTimersByTimeAsync(199)
    expect(api.saveProjectFile.mock.calls.length).toBe(calls)
    await settle(service)
    expect(page(files)).toContain('第三')
    // the held write and the trailing one; the edit between them was folded in
    expect(api.saveProjectFile.mock.calls.filter(([path]) => path.endsWith('Page.vue')).length).toBe(2)
  })

  it('a second window gets its page and route; a rename rewrites the route title; names stay unique', async () => {
    const { service, files } = await started()
    vi.useFakeTimers()
    const second = store.createCanvas('主窗口')
    await settle(service)
    expect(page(files, 'Page_1')).toContain('你好')
    expect(page(files, 'Page_2')).toContain('empty-canvas-notice')
    const router = () => files.get(`${PROJECT}/src/router/index.js`)
    expect(router()).toContain("path: '/page_2'")
    expect(router()).toContain("name: 'Page_1'")
    expect(router()).toContain("name: 'Page_2'")
    expect(router().match(/meta: \{ title: '主窗口' \}/g)).toHaveLength(2)

    store.renameCanvas(second, '设置')
    await settle(service)
    expect(router()).toContain("meta: { title: '设置' }")
  })

  it('an edit in one window reaches its page while another window\'s page is still being read', async () => {
    const { service, files, api } = await started()
    vi.useFakeTimers()
    const second = store.createCanvas('设置')
    await settle(service)
    let release
    const gate = new Promise((resolve) => { release = resolve })
    const read = api.readProjectFile.getMockImplementation()
    api.readProjectFile.mockImplementation(async (path) => {
      if (path.endsWith('/Page_1.vue')) await gate
      return read(path)
    })
    store.switchCanvas(second)
    store.addComponent(button('ov-button-2', '第二窗口'))
    await vi.advanceTimersByTimeAsync(300)
    await vi.waitFor(() => expect(page(files, 'Page_2')).toContain('第二窗口'))
    expect(page(files, 'Page_1')).toContain('你好')
    release()
    await settle(service)
    expect(page(files, 'Page_2')).toContain('第二窗口')
  })

  it('a newly placed library component has its source copied at once, before the page update', async () => {
    const { service, files } = await started()
    service.updateDebounceDelay = 60000
    expect(files.has(`${PROJECT}/src/components/basic/input/index.vue`)).toBe(false)
    files.delete(`${PROJECT}/src/components/index.js`)
    store.addComponent({ id: 'ov-input-1', type: 'ov-input', name: 'i', props: { datas: {} }, style: { left: '0px', top: '40px' } })
    await vi.waitFor(() => expect(files.has(`${PROJECT}/src/components/index.js`)).toBe(true), { timeout: 20000 })
    expect(files.has(`${PROJECT}/src/components/basic/input/index.vue`)).toBe(true)
    expect(files.get(`${PROJECT}/src/components/index.js`)).toContain("import.meta.glob('./**/*/index.vue'")
    expect(service.updateDebounceTimer).not.toBeNull()
    await service.stopDebugMode()
  })

  it('a component type whose files the project lacks is copied in at the next update', async () => {
    const { service, files } = await started()
    vi.useFakeTimers()
    files.delete(`${PROJECT}/src/components/basic/button/index.vue`)
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '撤销后' } })
    await settle(service)
    await vi.waitFor(() => expect(files.has(`${PROJECT}/src/components/basic/button/index.vue`)).toBe(true), { timeout: 20000 })
  })

  it('a page whose update fails is told and the next edit tries again', async () => {
    const { service, files, api, message } = await started()
    vi.useFakeTimers()
    // the update and the updater's fallback to a whole write both fail
    api.saveProjectFile.mockRejectedValueOnce(new Error('磁盘已满')).mockRejectedValueOnce(new Error('磁盘已满'))
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '失败' } })
    await settle(service)
    expect(message.error).toHaveBeenCalledWith('调试文件更新失败: 磁盘已满')
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '重试' } })
    await settle(service)
    expect(page(files)).toContain('重试')
  })
})

const PID_FILE = '/cache/debug-workspace/dev-server.pid'
const STOP_FILE = '/cache/debug-workspace/dev-server.stop'

// The start script as the page sees it: its PID file while it runs a command,
// and, when `follows`, the stop file taken away once its server has ended.
function runningScript(reply, { follows }) {
  return (world) => {
    world.host.runShellScope.mockImplementation(async () => {
      world.files.set(PID_FILE, '4242\n')
      return reply
    })
    const save = world.api.saveProjectFile.getMockImplementation()
    world.api.saveProjectFile.mockImplementation(async (path, content) => {
      await save(path, content)
      if (path === STOP_FILE && follows) {
        setTimeout(() => {
          world.serverEnded = true
          world.files.delete(PID_FILE)
          world.files.delete(STOP_FILE)
        }, 1200)
      }
      return null
    })
  }
}

describe('stopping', () => {
  it.each([
    ['a server that ends on request', runningScript({ terminal: 'xterm' }, { follows: true }), 'success', '调试模式已停止，开发服务器已关闭'],
    ['a terminal server that does not end', runningScript({ terminal: 'xterm' }, { follows: false }), 'warning', '调试模式已停止（终端中的开发服务器需要手动关闭）'],
    ['a detached server that does not end', runningScript({ log: '/t/debug-console.log' }, { follows: false }), 'warning', '调试模式已停止（后台的开发服务器需要手动关闭）'],
    ['no server, its script already ended', () => {}, 'success', '调试模式已停止']
  ])('with %s tells that only once it is known', async (_, script, kind, text) => {
    const world = setup()
    script(world)
    store.addComponent(button('ov-button-1', '你好'))
    await world.service.startDebugMode(store.canvasList, store)
    vi.useFakeTimers()
    const stopping = world.service.stopDebugMode()
    let told = false
    stopping.then(() => { told = true })
    // nothing is told while the server may still run
    await vi.advanceTimersByTimeAsync(1000)
    if (world.files.has(PID_FILE)) {
      expect(told).toBe(false)
      expect(world.files.get(STOP_FILE)).toBe('stop\n')
    }
    await vi.advanceTimersByTimeAsync(31000)
    await stopping
    expect(world.message[kind].mock.calls).toEqual([[text]])
    expect(world.message.success.mock.calls.length + world.message.warning.mock.calls.length).toBe(1)
    if (kind === 'success' && world.serverEnded) expect(world.files.has(STOP_FILE)).toBe(false)
  })

  it('a stop file that cannot be written leaves the server to be closed by hand', async () => {
    const world = setup()
    runningScript({ terminal: 'xterm' }, { follows: true })(world)
    store.addComponent(button('ov-button-1', '你好'))
    await world.service.startDebugMode(store.canvasList, store)
    world.api.saveProjectFile.mockRejectedValueOnce(new Error('磁盘已满'))
    await world.service.stopDebugMode()
    expect(world.message.warning.mock.calls).toEqual([['调试模式已停止（终端中的开发服务器需要手动关闭）']])
    expect(world.message.success).not.toHaveBeenCalled()
  })

  it('asks the start script to end its server, stops following and clears the updater', async () => {
    const world = setup()
    runningScript({ terminal: 'xterm' }, { follows: true })(world)
    store.addComponent(button('ov-button-1', '你好'))
    await world.service.startDebugMode(store.canvasList, store)
    const { service, files, message, updater, api } = world
    vi.useFakeTimers()
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '待定' } })
    const clear = vi.spyOn(updater, 'clearCache')
    const stopping = service.stopDebugMode()
    await vi.advanceTimersByTimeAsync(100)
    expect(files.get(STOP_FILE)).toBe('stop\n')
    await vi.advanceTimersByTimeAsync(2000)
    await stopping
    expect(message.success).toHaveBeenCalledWith('调试模式已停止，开发服务器已关闭')
    expect(clear).toHaveBeenCalledWith()
    expect(service.getDebugStatus()).toEqual({ isDebugging: false, debugUrl: null, debugProjectPath: PROJECT, isWatchingCanvas: false })
    const calls = api.saveProjectFile.mock.calls.length
    store.updateComponentProps('ov-button-1', { datas: { buttonText: '之后' } })
    await vi.advanceTimersByTimeAsync(1000)
    expect(api.saveProjectFile.mock.calls.length).toBe(calls)
  })

  it('without a project folder the folder cannot be opened', async () => {
    const { service } = setup()
    await expect(service.openProjectInExplorer()).rejects.toThrow('调试项目路径无效')
  })
})
