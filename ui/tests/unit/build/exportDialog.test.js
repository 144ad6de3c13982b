// Markup goes through DOMPurify, which needs a faithful HTML parser.
// @vitest-environment jsdom
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { useDesignStore } from '@/stores/designStore.js'
import { recordingHost, removeHost, tearDownDialog } from './support.js'

// mounting the dialog with its Element Plus parts is slow on a busy machine
vi.setConfig({ testTimeout: 60000 })

const exporter = vi.hoisted(() => ({ initialized: true, initialize: vi.fn(), exportVueProject: vi.fn() }))
const builder = vi.hoisted(() => ({
  isInitialized: true, nodePath: 'node', npmPath: 'npm', initialize: vi.fn(), exportAndBuildProject: vi.fn()
}))
const links = vi.hoisted(() => ({ openExternal: vi.fn() }))
vi.mock('@/services/export/vueProjectExportService.js', () => ({ vueProjectExportService: exporter }))
vi.mock('@/services/build/vueProjectBuilderService.js', () => ({ vueProjectBuilderService: builder }))
vi.mock('@/services/host/externalLinks.js', () => links)

import VueProjectExportDialog from '@/components/export/VueProjectExportDialog/VueProjectExportDialog.vue'
import { NODEJS_DOWNLOAD_URL } from '@/config/buildSettings.js'
import { HOSTILE_MARKUP, runnableParts } from '../../e2e/support/hostileMarkup.js'

let wrapper
let calls
let hostHandlers
let design

function fakeHost() {
  hostHandlers = new Map()
  let nextId = 0
  const callbacks = new Map()
  calls = recordingHost({
    'plugin:event|listen': ({ event, handler }) => {
      hostHandlers.set(event, callbacks.get(handler))
      return nextId++
    },
    'plugin:event|unlisten': ({ event }) => { hostHandlers.delete(event) }
  })
  window.__ORVANE_INTERNALS__.transformCallback = (fn) => {
    callbacks.set(callbacks.size + 1, fn)
    return callbacks.size
  }
}

const sendHost = (event, payload) => hostHandlers.get(event)({ event, id: 1, payload })
const sendStep = (name, detail) => document.dispatchEvent(new CustomEvent(name, { detail }))
const listens = () => calls.filter(([cmd]) => cmd === 'plugin:event|listen').map(([, a]) => a.event)
const unlistens = () => calls.filter(([cmd]) => cmd === 'plugin:event|unlisten').map(([, a]) => a.event)

async function open() {
  wrapper = mount(VueProjectExportDialog, { global: { plugins: [ElementPlus], stubs: { transition: false } }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const dialog = () => document.querySelector('.vue-project-export-dialog')
const buttonOf = (text) => [...dialog().querySelectorAll('button')].find((b) => b.textContent.trim() === text)
const click = async (element) => { element.click(); await flushPromises() }
const logRows = () => [...dialog().querySelectorAll('.build-log-row')]
const lineTexts = () => logRows().map((row) => row.querySelector('.build-log-line').textContent)

function canvases(count) {
  design.canvasList = Array.from({ length: count }, (_, i) => ({
    id: `canvas-${i}`, name: `窗口${i + 1}`, fileName: 'stored', components: [{ id: `c${i}` }], canvasSize: { width: 800, height: 600 }
  }))
}

async function turnOnBuild() {
  await click(dialog().querySelector('.build-after-export'))
}

beforeEach(() => {
  setActivePinia(createPinia())
  design = useDesignStore()
  canvases(1)
  fakeHost()
  Object.assign(builder, { isInitialized: true, nodePath: 'node', npmPath: 'npm' })
  builder.initialize.mockReset()
  builder.exportAndBuildProject.mockReset()
  exporter.exportVueProject.mockReset()
  links.openExternal.mockReset()
  for (const kind of ['success', 'warning', 'error', 'info']) vi.spyOn(ElMessage, kind).mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  tearDownDialog(wrapper)
  wrapper = null
})

describe('canvas rows', () => {
  it.each([
    [1, ['home']],
    [3, ['page_1', 'page_2', 'page_3']]
  ])('%i canvases propose %j and exporting writes them into the design', async (count, names) => {
    canvases(count)
    exporter.exportVueProject.mockResolvedValue('/home/ada/orvane-export.zip')
    await open()
    const inputs = [...dialog().querySelectorAll('.canvas-table input')]
    expect(inputs.map((input) => input.value)).toEqual(names)
    await click(buttonOf('确认导出'))
    expect(design.canvasList.map((c) => c.fileName)).toEqual(names)
    expect(exporter.exportVueProject).toHaveBeenCalledWith(design.canvasList, {
      projectName: 'orvane-export', title: 'Orvane 导出项目', includeBackend: false, saveFile: true, downloadNetworkImages: false
    })
    expect(ElMessage.success).toHaveBeenCalledWith('Vue项目导出成功！')
  })

  it('without canvases shows the empty state and refuses to export', async () => {
    canvases(0)
    await open()
    expect(dialog().textContent).toContain('没有可导出的画布')
    expect(buttonOf('确认导出').disabled).toBe(true)
  })

  it('says which names are accepted and refuses another', async () => {
    await open()
    expect(dialog().textContent).toContain('项目名称只能包含英文字母、数字、"-"、"_"和"."，并以字母或数字开头')
    const input = dialog().querySelector('input[placeholder="请输入项目名称"]')
    input.value = '../evil'
    input.dispatchEvent(new Event('input'))
    await click(buttonOf('确认导出'))
    expect(ElMessage.warning).toHaveBeenCalledWith('项目名称不能包含路径分隔符')
    expect(exporter.exportVueProject).not.toHaveBeenCalled()
  })
})

describe('the build log', () => {
  it('keeps the last 100 lines', async () => {
    await open()
    await turnOnBuild()
    for (let i = 1; i <= 101; i += 1) sendStep('build-log', { message: `line ${i}`, type: 'info' })
    await flushPromises()
    expect(lineTexts()).toHaveLength(100)
    expect(lineTexts()[0]).toBe('line 2')
    expect(lineTexts().at(-1)).toBe('line 101')
  })

  it('colours npm output from the host and shows markup as text', async () => {
    await open()
    await turnOnBuild()
    sendHost('build-log', { message: '\x1b[31mred\x1b[0mplain', type: 'info' })
    sendHost('build-log', { message: '<img src=x onerror="alert(1)">', type: 'error' })
    sendHost('build-log', { message: '' })
    await flushPromises()
    const [coloured, hostile] = logRows().map((row) => row.querySelector('.build-log-line'))
    expect(logRows()).toHaveLength(2)
    expect(coloured.innerHTML).toBe('<span style="color: #cd3131">red</span>plain')
    expect(hostile.querySelector('img')).toBeNull()
    expect(hostile.textContent).toBe('<img src=x onerror="alert(1)">')
    expect(hostile.classList.contains('error')).toBe(true)
    expect(logRows()[0].querySelector('.build-log-time').textContent).toMatch(/^\d\d:\d\d:\d\d$/)
  })

  it('shows every hostile line as the text it is, with nothing in it that runs', async () => {
    await open()
    await turnOnBuild()
    for (const [, markup] of HOSTILE_MARKUP) sendHost('build-log', { message: markup, type: 'error' })
    await flushPromises()
    const lines = logRows().map((row) => row.querySelector('.build-log-line'))
    expect(lines.map((line) => line.textContent)).toEqual(HOSTILE_MARKUP.map(([, markup]) => markup))
    expect(lines.flatMap((line) => runnableParts(line))).toEqual([])
  })

  it.each([
    ['a step with its progress', 'build-log', { message: '开始构建...', progress: 140 }, 100, ['开始构建...']],
    ['a progress step without a number', 'build-progress', { status: '准备' }, 0, []],
    ['a host progress report', 'host:build-progress', { status: '安装依赖', progress: 55 }, 55, ['[进度] 安装依赖']],
    ['a host progress report at 0 keeps the value', 'host:build-progress', { status: '等待', progress: 0 }, 30, ['[进度] 等待']]
  ])('%s', async (_, name, detail, shown, lines) => {
    await open()
    await turnOnBuild()
    sendStep('build-progress', { status: 'x', progress: 30 })
    if (name.startsWith('host:')) sendHost(name.slice(5), detail)
    else sendStep(name, detail)
    await flushPromises()
    expect(wrapper.vm.progress).toBe(shown)
    expect(lineTexts()).toEqual(lines)
  })

  it('renews the host subscription at each start and ends it at unmount', async () => {
    builder.exportAndBuildProject.mockResolvedValue({ success: true, message: '项目导出并构建成功', outputPath: '/out' })
    await open()
    expect(listens()).toEqual(['build-log', 'build-progress'])
    await turnOnBuild()
    await click(buttonOf('确认导出'))
    expect(unlistens()).toEqual(['build-log', 'build-progress'])
    expect(listens()).toHaveLength(4)
    wrapper.unmount()
    wrapper = null
    await flushPromises()
    expect(unlistens()).toHaveLength(4)
    expect(hostHandlers.size).toBe(0)
  })

  it('works with the document events alone without a host', async () => {
    removeHost()
    await open()
    await turnOnBuild()
    sendStep('build-log', { message: '构建完成', type: 'info', progress: 90 })
    await flushPromises()
    expect(lineTexts()).toEqual(['构建完成'])
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('[VueProjectExportDialog]'))
  })
})

describe('export and build', () => {
  it('builds with the form options and reports the saved place', async () => {
    builder.exportAndBuildProject.mockResolvedValue({
      success: true, message: '项目导出并构建成功', outputPath: '/home/ada/builds/orvane-export_dist'
    })
    await open()
    await turnOnBuild()
    await click(buttonOf('确认导出'))
    expect(builder.exportAndBuildProject).toHaveBeenCalledWith(design.canvasList, {
      projectName: 'orvane-export', title: 'Orvane 导出项目', includeBackend: false, saveFile: false, downloadNetworkImages: false,
      useChineseRegistry: true, buildMode: 'production', enableChunking: false, useNodeModulesCache: true,
      keepLogVisible: true, showDetailedProgress: true
    })
    expect(lineTexts()).toEqual(['开始导出并构建项目: orvane-export', '构建成功: /home/ada/builds/orvane-export_dist'])
    expect(ElMessage.success).toHaveBeenCalledWith('项目导出并构建成功！')
    expect(buttonOf('关闭')).toBeTruthy()
    expect(wrapper.vm.progress).toBe(100)
  })

  it.each([
    ['a failed build keeps the reply and adds its cause',
      { success: true, message: '项目导出成功，但构建失败', buildError: 'npm run build 失败' },
      '构建失败: 项目导出成功，但构建失败: npm run build 失败', '构建失败: 项目导出成功，但构建失败: npm run build 失败'],
    // the build service has told the failed export already
    ['a failed export', { success: false, message: '当前环境不支持导出功能' }, '导出项目失败: 当前环境不支持导出功能', null],
    ['a thrown error', new Error('桥断开'), '导出并构建过程中发生错误: 桥断开', '导出并构建失败: 桥断开']
  ])('%s', async (_, reply, line, toast) => {
    if (reply instanceof Error) builder.exportAndBuildProject.mockRejectedValue(reply)
    else builder.exportAndBuildProject.mockResolvedValue(reply)
    await open()
    await turnOnBuild()
    await click(buttonOf('确认导出'))
    expect(lineTexts().at(-1)).toBe(line)
    expect(logRows().at(-1).querySelector('.build-log-line').classList.contains('error')).toBe(true)
    expect(ElMessage.error.mock.calls).toEqual(toast ? [[toast]] : [])
  })

  it('cannot be closed while it works, and closes once done', async () => {
    let finish
    builder.exportAndBuildProject.mockReturnValue(new Promise((resolve) => { finish = resolve }))
    await open()
    await turnOnBuild()
    await click(buttonOf('确认导出'))
    expect(buttonOf('取消').disabled).toBe(true)
    expect(buttonOf('构建中...')).toBeTruthy()
    expect(dialog().textContent).toContain('首次构建可能需要下载依赖')
    await click(dialog().querySelector('.el-dialog__headerbtn'))
    expect(ElMessage.warning).toHaveBeenCalledWith('正在处理中，请稍候...')
    expect(wrapper.emitted('close')).toBeUndefined()

    finish({ success: true, message: '项目导出并构建成功', outputPath: '/out' })
    await flushPromises()
    await click(dialog().querySelector('.el-dialog__headerbtn'))
    await vi.waitFor(() => expect(wrapper.emitted('close')).toHaveLength(1))
  })
})

describe('export progress', () => {
  const exportBar = () => dialog().querySelector('.export-progress .el-progress')
  const exportStatus = () => dialog().querySelector('.export-progress-status').textContent
  // An export that reports its steps and stops at the last one until let go.
  function steppedExport(steps, reply) {
    let finish
    const running = vi.fn(() => {
      for (const detail of steps) sendStep('export-progress', detail)
      return new Promise((resolve) => { finish = () => resolve(reply) })
    })
    return { running, finish: async () => { finish(); await flushPromises() } }
  }

  it.each([
    ['a saved export turns the bar green', false, 'exportVueProject', '/home/ada/orvane-export.zip', 'is-success'],
    ['a cancelled save does not', false, 'exportVueProject', null, 'is-warning'],
    ['an export for a build turns green once the archive was handed over', true, 'exportAndBuildProject',
      { success: true, message: '项目导出并构建成功', exportPath: '/tmp/orvane-export.zip', outputPath: '/out' }, 'is-success'],
    ['a failed export for a build does not', true, 'exportAndBuildProject', { success: false, message: '导出项目失败' }, 'is-warning']
  ])('shows the steps and percentage the export reports: %s', async (_, build, method, reply, outcome) => {
    const { running, finish } = steppedExport(
      [{ status: '生成页面 (1/2): 主窗口', progress: 45 }, { status: '复制组件...' }, { status: '项目打包中 50%...', progress: 75 }],
      reply
    )
    ;(build ? builder : exporter)[method].mockImplementation(running)
    await open()
    expect(dialog().querySelector('.export-progress')).toBeNull()
    if (build) await turnOnBuild()
    await click(buttonOf('确认导出'))
    expect(exportStatus()).toBe('项目打包中 50%...')
    expect(exportBar().getAttribute('aria-valuenow')).toBe('75')
    expect([...exportBar().classList].some((name) => name.startsWith('is-'))).toBe(false)
    await finish()
    expect(exportBar().classList.contains(outcome)).toBe(true)
  })

  it('a step without a percentage keeps the last one', async () => {
    const { running } = steppedExport([{ status: '生成页面 (1/2): 主窗口', progress: 45 }, { status: '复制组件...' }])
    exporter.exportVueProject.mockImplementation(running)
    await open()
    await click(buttonOf('确认导出'))
    expect(exportStatus()).toBe('复制组件...')
    expect(exportBar().getAttribute('aria-valuenow')).toBe('45')
  })
})

describe('the build environment', () => {
  beforeEach(() => Object.assign(builder, { nodePath: null, npmPath: null }))

  it('without Node.js offers the download page in the browser and no build controls', async () => {
    await open()
    expect(dialog().textContent).toContain('构建环境检查失败：无法自动构建项目')
    expect(dialog().textContent).toContain('找不到Node.js或npm可执行文件，请确保已正确安装')
    expect(dialog().textContent).toContain(`手动下载：${NODEJS_DOWNLOAD_URL}`)
    expect(dialog().textContent).not.toContain('导出后自动构建')
    await click([...dialog().querySelectorAll('.el-link')].find((link) => link.textContent.includes('下载Node.js')))
    expect(links.openExternal).toHaveBeenCalledWith(NODEJS_DOWNLOAD_URL)
  })

  it('a re-check after installing Node.js shows the build controls', async () => {
    await open()
    builder.initialize.mockImplementation(async () => {
      Object.assign(builder, { isInitialized: true, nodePath: 'node', npmPath: 'npm' })
      return true
    })
    await click(buttonOf('重新检查'))
    expect(builder.initialize).toHaveBeenCalled()
    expect(ElMessage.success).toHaveBeenCalledWith('构建环境检查通过，可以自动构建项目')
    expect(dialog().textContent).toContain('导出后自动构建')
    expect(dialog().textContent).not.toContain('构建环境检查失败')
  })

  it('a check that throws shows its message', async () => {
    builder.isInitialized = false
    builder.initialize.mockRejectedValue(new Error('桥断开'))
    await open()
    expect(dialog().textContent).toContain('检查失败: 桥断开')
  })
})
