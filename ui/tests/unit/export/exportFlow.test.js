import { describe, it, expect, beforeEach, afterAll, vi } from 'vitest'
import JSZip from 'jszip'
import 'fake-indexeddb/auto'

const { VueProjectExportService } = await import('@/services/export/vueProjectExportService')
const { ImageCacheService } = await import('@/services/account/imageCacheService')
const { componentDatabaseService } = await import('@/services/registry/componentDatabaseService')
const { autoComponentLoader } = await import('@/utils/autoComponentLoader')

afterAll(() => componentDatabaseService.initialize())

// every export packs the real component sources at the highest level, which
// takes seconds on a loaded machine
vi.setConfig({ testTimeout: 60000 })

const isNetworkImage = (url) => new ImageCacheService({ database: {} }).isNetworkImage(url)

function setup({ api = {}, images, download = vi.fn(async () => ({ path: null })) } = {}) {
  const message = { error: vi.fn(), warning: vi.fn(), info: vi.fn(), success: vi.fn() }
  const notify = vi.fn()
  const imageCache = {
    initialize: vi.fn(async () => {}),
    isNetworkImage,
    processImages: vi.fn(images ?? (async () => ({ success: true, totalImages: 0, images: [], mapping: {} })))
  }
  const adapter = {
    saveFileDialog: vi.fn(async () => null),
    saveBlobToFile: vi.fn(async () => null),
    saveBlobToTemp: vi.fn(async (bytes, name) => `/tmp/orvane/${name}`),
    ...api
  }
  const service = new VueProjectExportService({ registry: autoComponentLoader, imageCache, api: adapter, message, notify, download })
  const deferred = []
  service.later = (delay, work) => deferred.push({ delay, work })
  const events = []
  const listener = (event) => events.push(event.detail)
  document.addEventListener('export-progress', listener)
  return { service, message, notify, download, imageCache, api: adapter, deferred, events, stop: () => document.removeEventListener('export-progress', listener) }
}

const listing = async (zipped) => Object.keys((await JSZip.loadAsync(zipped)).files)
const read = async (zipped, name) => (await JSZip.loadAsync(zipped)).file(name).async('string')
const bytesOfCall = (call) => call[0]

const node = (id, type, datas = {}, extra = {}) => ({ id, type, name: id, props: { datas }, style: { left: '0px' }, children: [], ...extra })
const design = () => [
  { id: 'c1', name: '主窗口', fileName: 'home', components: [node('ov-card-1', 'ov-card', {}, { children: [node('ov-button-1', 'ov-button', {}, { targetSectionId: 'ov-card-1' })] })] },
  { id: 'c2', name: '设置', fileName: 'page_2', components: [node('ov-input-1', 'ov-input'), node('el-button-1', 'el-button')] }
]

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  await autoComponentLoader.initialize()
})

describe('exportVueProject', () => {
  it('tells the user which nodes were left out for an id or type a page cannot hold', async () => {
    const { service, notify, events, deferred, stop } = setup()
    const windows = design()
    windows[0].components[0].children.push(node('bad" onclick="x', 'ov-button', {}, { children: [node('inner-1', 'script')] }))
    windows[1].components.push(node('ov-input-2', 'script'), node('ok-2', 'div onclick=x'))
    const blob = await service.exportVueProject(windows, { projectName: 'demo', saveFile: false })
    stop()
    expect(blob).toBeInstanceOf(Blob)
    expect(service.skippedNodes).toEqual([
      { canvas: '主窗口', id: 'bad" onclick="x', type: 'ov-button', reason: 'id' },
      { canvas: '设置', id: 'ov-input-2', type: 'script', reason: 'type' },
      { canvas: '设置', id: 'ok-2', type: 'div onclick=x', reason: 'type' }
    ])
    const message = '3 个组件未导出: 主窗口 › bad" onclick="x (ov-button): ID含有无法写入页面的字符; ' +
      '设置 › ov-input-2 (script): 类型无法写入页面; 设置 › ok-2 (div onclick=x): 类型无法写入页面'
    expect(events.map((e) => e.status)).toContain(message)
    deferred.forEach(({ work }) => work())
    expect(notify).toHaveBeenCalledWith({ title: '部分组件未导出', message, type: 'warning', duration: 8000 })

    await service.exportVueProject(design(), { projectName: 'demo', saveFile: false })
    expect(service.skippedNodes).toEqual([])
  })

  it('reports every step in order and hands back the archive when nothing is saved', async () => {
    const { service, events, deferred, stop } = setup()
    const blob = await service.exportVueProject(design(), { projectName: 'demo', saveFile: false })
    stop()
    expect(blob).toBeInstanceOf(Blob)
    for (const event of events) {
      expect(typeof event.status).toBe('string')
      expect(typeof event.progress).toBe('number')
    }
    const statuses = events.map((e) => e.status)
    expect(statuses.slice(0, 4)).toEqual(['构建组件映射...', '扫描组件库...', expect.stringMatching(/^组件库扫描完成，发现 \d+ 个组件$/), '收集使用的组件...'])
    expect(statuses).toEqual(expect.arrayContaining(['收集了3个使用的组件', '跳过网络图片下载...', '生成页面 (1/2): 主窗口', '生成页面 (2/2): 设置']))
    const order = ['生成项目结构...', '生成页面和路由...', '生成路由配置...', '复制组件...', '添加组件桥接服务...', '生成项目配置...', '复制静态资源...', '完成项目打包...', '开始打包项目...', '打包完成，准备保存...', '导出完成，未保存文件']
    expect(order.map((s) => statuses.indexOf(s))).toEqual([...order.map((s) => statuses.indexOf(s))].sort((a, b) => a - b))
    expect(events.filter((e) => e.status.startsWith('生成页面 (')).map((e) => e.progress)).toEqual([45, 50])
    const packing = events.filter((e) => e.status.startsWith('项目打包中'))
    expect(packing.every((e) => [70, 80].includes(e.progress))).toBe(true)
    expect(events.at(-1)).toEqual({ status: '导出完成，未保存文件', progress: 100 })
    expect(service.usedComponentTypes).toEqual(['ov-card', 'ov-button', 'ov-input'])
    expect(service.isExporting).toBe(true)
    deferred.forEach(({ work }) => work())
    expect([service.isExporting, service.exportProgress, service.exportStatus]).toEqual([false, 0, ''])
  })

  it('writes the project layout under the project name', async () => {
    const { service } = setup()
    const files = await listing(await service.exportVueProject(design(), { projectName: 'demo', saveFile: false }))
    expect(files).toEqual(expect.arrayContaining([
      'demo/package.json', 'demo/vite.config.js', 'demo/index.html', 'demo/README.md', 'demo/public/robots.txt',
      'demo/src/main.js', 'demo/src/App.vue', 'demo/src/router/index.js', 'demo/src/stores/index.js',
      'demo/src/views/Home.vue', 'demo/src/views/Page_2.vue', 'demo/src/components/index.js',
      'demo/src/components/basic/card/index.vue', 'demo/src/components/basic/button/index.vue', 'demo/src/components/basic/input/index.vue',
      'demo/src/services/ComponentBridgeService.js', 'demo/src/services/TransportAdapter.ts',
      'demo/src/components/business/', 'demo/src/utils/', 'demo/src/assets/variables.css'
    ]))
    expect(files.some((f) => f.startsWith('demo/server'))).toBe(false)
  })

  it('an empty option set exports my-vue-app', async () => {
    const { service, api } = setup({ api: { saveFileDialog: vi.fn(async () => null) } })
    await service.exportVueProject([], {})
    expect(api.saveFileDialog).toHaveBeenCalledWith('my-vue-app.zip', 'ZIP文件', ['zip'], '导出Vue项目', undefined)
  })

  it('a design without windows still has the page its router loads', async () => {
    const { service, message } = setup()
    const zipped = await service.exportVueProject([], { projectName: 'empty', saveFile: false })
    const router = await read(zipped, 'empty/src/router/index.js')
    expect(router).toContain('../views/MainPage.vue')
    expect(await listing(zipped)).toContain('empty/src/views/MainPage.vue')
    expect(message.warning).toHaveBeenCalledWith('画布上没有使用任何自定义组件')
  })

  it('a design of Element Plus and HTML nodes only still ships the bridge and an empty index', async () => {
    const { service, message } = setup()
    const zipped = await service.exportVueProject([{ name: 'w', fileName: 'w', components: [node('el-button-1', 'el-button'), node('div-1', 'div')] }], { projectName: 'plain', saveFile: false })
    expect(message.warning).toHaveBeenCalledWith('画布上没有使用任何自定义组件')
    const files = await listing(zipped)
    expect(files).toContain('plain/src/services/ComponentBridgeService.js')
    expect(files.filter((f) => f.endsWith('index.vue'))).toEqual([])
    expect(await read(zipped, 'plain/src/views/W.vue')).toContain('<ElButton id="el-button-1"')
  })

  it('gives windows that share a display name routes of their own', async () => {
    const { service } = setup()
    const zipped = await service.exportVueProject(
      [{ name: '窗口', fileName: '', components: [] }, { name: '窗口', fileName: '', components: [] }],
      { projectName: 'twins', saveFile: false }
    )
    const router = await read(zipped, 'twins/src/router/index.js')
    expect(router).toContain("name: '窗口',")
    expect(router).toContain("name: '窗口_2',")
    expect(await listing(zipped)).toEqual(expect.arrayContaining(['twins/src/views/Page.vue', 'twins/src/views/Page_2.vue']))
  })

  it('refuses a project name that would leave its folder', async () => {
    const { service, message } = setup()
    expect(await service.exportVueProject(design(), { projectName: '../evil', saveFile: false })).toBeNull()
    expect(message.error).toHaveBeenCalledWith(expect.stringMatching(/^导出项目失败: /))
  })
})

describe('delivery', () => {
  it('saves where the user chose and announces it', async () => {
    const { service, api, notify } = setup({ api: { saveFileDialog: vi.fn(async () => '/home/u/demo.zip') } })
    expect(await service.exportVueProject(design(), { projectName: 'demo' })).toBe('/home/u/demo.zip')
    const [bytes, target] = api.saveBlobToFile.mock.calls[0]
    expect(target).toBe('/home/u/demo.zip')
    expect(await listing(bytes)).toContain('demo/src/views/Home.vue')
    expect(notify).toHaveBeenCalledWith({ title: '导出完成', message: '项目已导出到: /home/u/demo.zip', type: 'success', duration: 5000 })
  })

  it.each([
    ['the dialog answers nothing', async () => null, '用户取消了保存操作'],
    ['the dialog reports a cancel', async () => { throw '用户取消了操作' }, '保存操作已取消']
  ])('a cancel is told as a cancel when %s', async (_, dialog, status) => {
    const { service, api, message, events } = setup({ api: { saveFileDialog: vi.fn(dialog) } })
    expect(await service.exportVueProject(design(), { projectName: 'demo' })).toBeNull()
    expect(api.saveBlobToFile).not.toHaveBeenCalled()
    expect(message.info).toHaveBeenCalledWith('保存操作已取消')
    expect(message.success).not.toHaveBeenCalled()
    expect(events.at(-1)).toEqual({ status, progress: 100 })
  })

  it('falls back to the browser download without the native side', async () => {
    const { service, download, events } = setup({ api: { saveFileDialog: vi.fn(async () => { throw new Error('native side unavailable') }) } })
    const result = await service.exportVueProject(design(), { projectName: 'demo' })
    expect(result).toBeInstanceOf(Blob)
    expect(download).toHaveBeenCalledWith(result, 'demo.zip')
    expect(events.slice(-2).map((e) => e.status)).toEqual(['保存失败: native side unavailable', '已通过浏览器下载保存'])
  })

  // The chosen place refuses the archive: it goes to the download folder and
  // the user is told where, or the export fails with both causes.
  it.each([
    {
      saved: async () => ({ path: '/home/u/Downloads/demo (1).zip' }),
      result: '/home/u/Downloads/demo (1).zip',
      status: '项目已保存到下载文件夹: /home/u/Downloads/demo (1).zip',
      notice: { title: '导出完成', message: '无法保存到所选位置（保存Blob到文件失败: Permission denied (os error 13)），项目已保存到下载文件夹: /home/u/Downloads/demo (1).zip', type: 'warning', duration: 8000 },
      error: null
    },
    {
      saved: async () => { throw '保存到下载文件夹失败: No space left on device (os error 28)' },
      result: null,
      status: '保存失败: 保存Blob到文件失败: Permission denied (os error 13)',
      notice: null,
      error: '导出项目失败: 保存失败: 保存Blob到文件失败: Permission denied (os error 13)；保存到下载文件夹也失败: 保存到下载文件夹失败: No space left on device (os error 28)'
    }
  ])('a save the chosen place refuses ends as $status', async ({ saved, result, status, notice, error }) => {
    const { service, download, notify, message, events } = setup({
      api: {
        saveFileDialog: vi.fn(async () => '/readonly/demo.zip'),
        saveBlobToFile: vi.fn(async () => { throw '保存Blob到文件失败: Permission denied (os error 13)' })
      },
      download: vi.fn(saved)
    })
    expect(await service.exportVueProject(design(), { projectName: 'demo' })).toBe(result)
    expect(await listing(download.mock.calls[0][0])).toContain('demo/package.json')
    expect(download.mock.calls[0][1]).toBe('demo.zip')
    expect(events.at(-1)).toEqual({ status, progress: 100 })
    expect(notify.mock.calls).toEqual(notice ? [[notice]] : [])
    expect(message.error.mock.calls).toEqual(error ? [[error]] : [])
    expect(message.success).not.toHaveBeenCalled()
  })

  it('saves to the temporary folder for a build', async () => {
    const { service, api } = setup()
    expect(await service.exportVueProject(design(), { projectName: 'demo', outputPath: true, saveFile: false })).toBe('/tmp/orvane/demo.zip')
    expect(api.saveFileDialog).not.toHaveBeenCalled()
    expect(api.saveBlobToTemp.mock.calls[0][1]).toBe('demo.zip')
    expect(await listing(bytesOfCall(api.saveBlobToTemp.mock.calls[0]))).toContain('demo/package.json')
  })

  it('a failed save to the temporary folder fails the export', async () => {
    const { service, message, notify, deferred } = setup({ api: { saveBlobToTemp: vi.fn(async () => { throw '保存Blob到临时文件失败: disk full' }) } })
    expect(await service.exportVueProject(design(), { projectName: 'demo', outputPath: true })).toBeNull()
    expect(message.error).toHaveBeenCalledWith('导出项目失败: 保存Blob到临时文件失败: disk full')
    deferred.forEach(({ work }) => work())
    expect(notify).toHaveBeenCalledWith({ title: '保存失败', message: '保存项目失败: 保存Blob到临时文件失败: disk full', type: 'error', duration: 8000 })
  })
})

describe('images', () => {
  const png = (name) => ({ success: true, cached: false, filename: name, data: btoa('PNG'), size: 3, localPath: `./src/assets/images/${name}` })

  it('packs each address once, under names unique in the export, and every page imports them', async () => {
    const urls = ['https://a.test/logo.png', 'https://b.test/x/logo.png', 'https://c.test/far.png']
    const { service, imageCache, notify, deferred } = setup({
      images: async (asked) => ({
        success: true, totalImages: asked.length, cachedCount: 1, downloadedCount: 1, successCount: 2,
        images: [
          { ...png('logo.png'), originalUrl: urls[0] },
          { success: false, cached: false, originalUrl: urls[2], localPath: urls[2], error: 'x' },
          { ...png('logo.png'), originalUrl: urls[1], cached: true }
        ],
        mapping: { [urls[0]]: './src/assets/images/logo.png', [urls[1]]: './src/assets/images/logo.png' }
      })
    })
    const windows = [
      { name: 'a', fileName: 'a', components: [node('ov-image-1', 'ov-image', { src: urls[0], list: [{ url: urls[2] }] })] },
      { name: 'b', fileName: 'b', components: [node('ov-image-2', 'ov-image', { src: urls[1] }), node('ov-image-3', 'ov-image', { src: urls[0] })] }
    ]
    const zipped = await service.exportVueProject(windows, { projectName: 'pics', saveFile: false, downloadNetworkImages: true })
    expect(imageCache.processImages).toHaveBeenCalledWith([urls[0], urls[2], urls[1]], expect.any(Function))
    const files = await listing(zipped)
    expect(files).toEqual(expect.arrayContaining(['pics/src/assets/images/logo.png', 'pics/src/assets/images/logo_2.png']))
    for (const page of ['pics/src/views/A.vue', 'pics/src/views/B.vue']) {
      const text = await read(zipped, page)
      expect(text).toMatch(/from '\.\.\/assets\/images\/logo\.png';/)
      expect(text).toMatch(/from '\.\.\/assets\/images\/logo_2\.png';/)
    }
    expect(await read(zipped, 'pics/src/views/A.vue')).toContain(`"url": "${urls[2]}"`)
    expect(windows[0].components[0].props.datas.src).toBe(urls[0])
    deferred.forEach(({ work }) => work())
    expect(notify).toHaveBeenCalledWith(expect.objectContaining({ title: '图片处理完成(部分失败)', type: 'warning', duration: 8000 }))
  })

  it('an image that came without bytes keeps its address, so no page imports a missing file', async () => {
    const url = 'https://a.test/empty.png'
    const { service } = setup({
      images: async () => ({
        success: true, totalImages: 1, cachedCount: 0, downloadedCount: 1, successCount: 1,
        images: [{ ...png('empty.png'), data: '', size: 0, originalUrl: url }],
        mapping: { [url]: './src/assets/images/empty.png' }
      })
    })
    const windows = [{ name: 'a', fileName: 'a', components: [node('ov-image-1', 'ov-image', { src: url })] }]
    const zipped = await service.exportVueProject(windows, { projectName: 'pics', saveFile: false, downloadNetworkImages: true })
    const page = await read(zipped, 'pics/src/views/A.vue')
    expect(page).not.toContain('empty.png\';')
    expect(page).toContain(`"src": "${url}"`)
    expect(await listing(zipped)).not.toContain('pics/src/assets/images/empty.png')
  })

  it.each([
    [{ totalImages: 2, successCount: 2, cachedCount: 1, downloadedCount: 1 }, '图片处理完成', 'success'],
    [{ totalImages: 2, successCount: 2, cachedCount: 2, downloadedCount: 0 }, '图片处理完成', 'success'],
    [{ totalImages: 1, successCount: 1, cachedCount: 0, downloadedCount: 1 }, '图片下载完成', 'success'],
    [{ totalImages: 2, successCount: 0, cachedCount: 0, downloadedCount: 0 }, '图片下载失败', 'warning']
  ])('tells the outcome %j as %s', (counts, title, type) => {
    const { service, notify, deferred } = setup()
    service.reportImages(counts)
    deferred.forEach(({ work }) => work())
    expect(notify).toHaveBeenCalledWith(expect.objectContaining({ title, type }))
  })

  it('an image step that breaks keeps the addresses and the export', async () => {
    const { service, message } = setup({ images: async () => { throw new Error('offline') } })
    const windows = [{ name: 'a', fileName: 'a', components: [node('ov-image-1', 'ov-image', { src: 'https://a.test/p.png' })] }]
    const zipped = await service.exportVueProject(windows, { projectName: 'pics', saveFile: false, downloadNetworkImages: true })
    expect(message.warning).toHaveBeenCalledWith('图片处理失败: offline，将使用原始网络地址')
    expect(await read(zipped, 'pics/src/views/A.vue')).toContain('"src": "https://a.test/p.png"')
  })
})
