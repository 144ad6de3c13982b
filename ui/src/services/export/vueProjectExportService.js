// Exports a design as a complete Vue project in one zip archive, built in
// memory, and delivers it: to a file the user picks, to the temporary folder
// for a build, or back to the caller. Progress goes out as "export-progress"
// document events; results and failures are told with toasts.
import { ElMessage, ElNotification } from 'element-plus'
import ApiAdapter from '@/services/host/apiAdapter'
import { saveDownload } from '@/services/host/downloads'
import { autoComponentLoader } from '@/utils/autoComponentLoader'
import { imageCacheService } from '@/services/account/imageCacheService'
import { vueProjectComponentProcessor } from '@/services/export/vueProjectComponentProcessor'
import { vueProjectFileUtils, writeConfigFiles } from '@/services/export/vueProjectFileUtils'
import { vueProjectTemplateGenerator } from '@/services/export/vueProjectTemplateGenerator'
import { planPages } from '@/services/export/pageGenerator'
import { ExportArchive } from '@/utils/exportArchive'
import { folderOf, lastExportFolder, rememberExportFolder } from '@/services/host/dialogFolders'
import { browserTurns } from '@/utils/browserTurns'

const TAG = '[VueProjectExportService]'
const DEFAULT_PROJECT_NAME = 'my-vue-app'
const IDLE_DELAY = 500
const NOTICE_DELAY = 500

const MAX_LISTED_SKIPPED = 10
const SKIP_REASONS = { id: 'ID含有无法写入页面的字符', type: '类型无法写入页面' }

// "list", "table" ... in a type name suggest a business component.
const BUSINESS_HINTS = ['table', 'form', 'chart', 'list', 'data']

const messageOf = (error) => (error instanceof Error ? error.message : String(error ?? ''))

// Every text anywhere inside a value, depth first, list items included.
function collectTexts(value, into) {
  if (typeof value === 'string') into.push(value)
  else if (Array.isArray(value)) for (const item of value) collectTexts(item, into)
  else if (value && typeof value === 'object') for (const item of Object.values(value)) collectTexts(item, into)
  return into
}

// "logo.png", "logo_2.png" ...: two images never share a file in one export.
function uniqueFileName(filename, taken) {
  const dot = filename.lastIndexOf('.')
  const stem = dot > 0 ? filename.slice(0, dot) : filename
  const extension = dot > 0 ? filename.slice(dot) : ''
  let candidate = filename
  for (let n = 2; taken.has(candidate.toLowerCase()); n += 1) candidate = `${stem}_${n}${extension}`
  taken.add(candidate.toLowerCase())
  return candidate
}

const lastSegment = (path) => String(path).split('/').pop()

export class VueProjectExportService {
  constructor({
    registry = autoComponentLoader,
    imageCache = imageCacheService,
    processor = vueProjectComponentProcessor,
    fileUtils = vueProjectFileUtils,
    generator = vueProjectTemplateGenerator,
    api = ApiAdapter,
    message = ElMessage,
    notify = ElNotification,
    download = saveDownload,
    createArchive = () => new ExportArchive()
  } = {}) {
    Object.assign(this, { registry, imageCache, processor, fileUtils, generator, api, message, notify, download, createArchive })
    this.initialized = false
    this.componentTypeToPathMap = {}
    this.usedComponentTypes = []
    this.skippedNodes = []
    this.exportProgress = 0
    this.exportStatus = ''
    this.isExporting = false
  }

  async initialize() {
    if (this.initialized) return
    try {
      await this.registry.initialize()
      await this.imageCache.initialize()
      await this.buildComponentsMap()
      this.initialized = true
    } catch (error) {
      console.error(`${TAG} 初始化失败:`, error)
      this.message.error('Vue项目导出服务初始化失败')
    }
  }

  async buildComponentsMap() {
    this.componentTypeToPathMap = {}
    try {
      if (this.registry.initialized) {
        for (const [type, path] of Object.entries(this.registry.componentPaths ?? {})) this.componentTypeToPathMap[type] = path
      }
    } catch (error) {
      console.error(`${TAG} 构建组件映射失败:`, error)
    }
    return this.componentTypeToPathMap
  }

  async ensureComponentsMapping(types) {
    for (const type of types ?? []) {
      if (this.componentTypeToPathMap[type]) continue
      const folderName = type.replace('ov-', '')
      if (this.registry.componentMap?.get?.(folderName)?._isDatabaseComponent) {
        this.componentTypeToPathMap[type] = `custom/${folderName}`
        continue
      }
      const category = BUSINESS_HINTS.some((hint) => type.includes(hint)) ? 'business' : 'basic'
      const folder = folderName.replace(/([A-Z])/g, '-$1').toLowerCase()
      this.componentTypeToPathMap[type] = `${category}/${folder}`
    }
    return this.componentTypeToPathMap
  }

  sendProgressUpdate(status, progress) {
    this.exportStatus = status
    if (typeof progress === 'number') this.exportProgress = progress
    console.log(`${TAG} ${status} (${this.exportProgress}%)`)
    try {
      document.dispatchEvent(new CustomEvent('export-progress', { detail: { status, progress: this.exportProgress } }))
    } catch (error) {
      console.warn('无法发送进度更新:', error)
    }
  }

  generateConfigFiles(archive, root) {
    writeConfigFiles(archive, root, this.generator)
  }

  later(delay, work) {
    setTimeout(work, delay)
  }

  async exportVueProject(canvasList, options = {}) {
    const projectName = options.projectName || DEFAULT_PROJECT_NAME
    const { outputPath = '', saveFile = true, includeBackend = false, downloadNetworkImages = false } = options
    const windows = Array.isArray(canvasList) ? canvasList : []
    this.isExporting = true
    this.exportProgress = 0
    this.exportStatus = ''
    this.skippedNodes = []
    try {
      const refusal = this.fileUtils.checkProjectName(projectName)
      if (refusal) throw new Error(refusal)
      const archive = this.createArchive()

      this.sendProgressUpdate('构建组件映射...')
      this.sendProgressUpdate('扫描组件库...')
      await this.buildComponentsMap()
      this.sendProgressUpdate(`组件库扫描完成，发现 ${Object.keys(this.componentTypeToPathMap).length} 个组件`)

      this.sendProgressUpdate('收集使用的组件...')
      const usedTypes = await this.collectUsedTypes(windows)

      let images = []
      let imageMapping = {}
      if (downloadNetworkImages) {
        this.sendProgressUpdate('下载网络图片...')
        ;({ images, imageMapping } = await this.prepareImages(windows))
      } else {
        this.sendProgressUpdate('跳过网络图片下载...')
      }

      this.sendProgressUpdate('生成项目结构...')
      this.fileUtils.generateProjectStructure(archive, projectName)

      this.sendProgressUpdate('生成页面和路由...')
      await this._generatePagesAndRoutes(archive, projectName, windows, imageMapping)

      this.sendProgressUpdate('复制组件...')
      await this.copyComponents(archive, projectName, usedTypes)

      this.sendProgressUpdate('生成项目配置...')
      this.generateConfigFiles(archive, projectName)

      this.sendProgressUpdate('复制静态资源...')
      await this.fileUtils.copyStaticAssets(archive, projectName, images)

      if (includeBackend) {
        this.sendProgressUpdate('生成后端API...')
        await this.fileUtils.generateBackendStructure(archive, projectName, this.generator)
      }

      this.sendProgressUpdate('完成项目打包...')
      return await this.packAndDeliver(archive, projectName, { outputPath, saveFile })
    } catch (error) {
      console.error(`${TAG} 导出项目失败:`, error)
      this.message.error(`导出项目失败: ${messageOf(error)}`)
      return null
    } finally {
      this.later(IDLE_DELAY, () => {
        this.isExporting = false
        this.exportProgress = 0
        this.exportStatus = ''
      })
    }
  }

  async collectUsedTypes(windows) {
    this.sendProgressUpdate('分析画布组件...')
    this.usedComponentTypes = []
    this.processor.usedComponentTypes = []
    const merged = new Set()
    for (const canvas of windows) {
      if (!Array.isArray(canvas?.components)) continue
      for (const type of this.processor.collectUsedComponentTypes(canvas.components, { includeServiceComponents: 'force' })) {
        merged.add(type)
      }
    }
    this.usedComponentTypes = [...merged]
    if (this.usedComponentTypes.length === 0) {
      this.message.warning('画布上没有使用任何自定义组件')
      this.sendProgressUpdate('画布上没有使用任何自定义组件')
    } else {
      this.sendProgressUpdate(`收集了${this.usedComponentTypes.length}个使用的组件`)
      this.sendProgressUpdate('验证组件映射...')
      await this.ensureComponentsMapping(this.usedComponentTypes)
      this.sendProgressUpdate('组件映射验证完成')
    }
    return this.usedComponentTypes
  }

  async _generatePagesAndRoutes(archive, projectName, windows, imageMapping) {
    this.sendProgressUpdate('配置路由...')
    this.sendProgressUpdate('开始生成页面...')
    for (const canvas of windows) {
      if (canvas && !Array.isArray(canvas.components)) {
        console.warn(`${TAG} 画布 ${canvas.name} 没有有效的组件数组，将使用空组件数组`)
        canvas.components = []
      }
    }
    const { pages, importLines, routes } = planPages(windows)
    const takeTurn = browserTurns()
    for (const [i, { canvas, pageName }] of pages.entries()) {
      await takeTurn()
      this.sendProgressUpdate(`生成页面 (${i + 1}/${pages.length}): ${canvas.name ?? ''}`, 45 + Math.floor((i / pages.length) * 10))
      const { text, skipped } = this.generator.generatePage(projectName, canvas, pageName, imageMapping)
      archive.file(`${projectName}/src/views/${pageName}.vue`, text)
      for (const node of skipped) this.skippedNodes.push({ canvas: canvas.name ?? '', ...node })
    }
    this.reportSkippedNodes()
    this.sendProgressUpdate('生成路由配置...')
    archive.file(`${projectName}/src/router/index.js`, this.generator.generateRouterJs(importLines, routes))
  }

  // A node whose id or type could not stand in a page is left out of the
  // export; the user is told which, so a missing control is no surprise.
  reportSkippedNodes() {
    const skipped = this.skippedNodes
    if (skipped.length === 0) return
    const listed = skipped
      .slice(0, MAX_LISTED_SKIPPED)
      .map(({ canvas, id, type, reason }) => `${canvas} › ${String(id ?? '')} (${String(type ?? '')}): ${SKIP_REASONS[reason]}`)
    if (skipped.length > MAX_LISTED_SKIPPED) listed.push(`…等共 ${skipped.length} 个`)
    const message = `${skipped.length} 个组件未导出: ${listed.join('; ')}`
    this.sendProgressUpdate(message)
    this.later(NOTICE_DELAY, () => this.notify({ title: '部分组件未导出', message, type: 'warning', duration: 8000 }))
  }

  async copyComponents(archive, projectName, usedTypes) {
    if (usedTypes.length > 0) {
      this.sendProgressUpdate(`准备复制 ${usedTypes.length} 个组件到项目`, 55)
      this.sendProgressUpdate('获取组件模板...', 56)
    } else {
      this.sendProgressUpdate('没有需要复制的组件', 60)
    }
    try {
      const { templates, dependencies } = await this.processor.getComponentTemplates(usedTypes)
      await this.fileUtils.copyComponentsToProject(
        archive, projectName, usedTypes, templates, dependencies, this.componentTypeToPathMap
      )
    } catch (error) {
      throw new Error(`获取组件模板失败: ${messageOf(error)}。请检查组件文件是否存在或组件目录结构是否正确。`, { cause: error })
    }
    this.sendProgressUpdate('添加组件桥接服务...', 61)
    try {
      await this.fileUtils.addBridgeServiceToProject(archive, projectName)
    } catch (error) {
      console.error('[DEBUG] 添加ComponentBridgeService服务失败:', error)
    }
    this.sendProgressUpdate('添加Composables工具函数...', 62)
    try {
      await this.fileUtils.copyComposablesToProject(archive, projectName)
    } catch (error) {
      console.error(`${TAG} 复制composables失败:`, error)
      this.message.warning('Composables目录复制失败，部分功能可能受影响')
    }
  }

  // The design's network images, packed under names unique in the export;
  // an image that cannot be had keeps its address in the pages.
  async prepareImages(windows) {
    try {
      this.sendProgressUpdate('正在扫描网络图片...')
      const texts = []
      for (const canvas of windows) collectTexts(canvas?.components ?? [], texts)
      const urls = [...new Set(texts.filter((text) => this.imageCache.isNetworkImage(text)))]
      if (urls.length === 0) {
        this.sendProgressUpdate('没有发现需要下载的网络图片')
        return { images: [], imageMapping: {} }
      }
      this.sendProgressUpdate(`发现 ${urls.length} 张网络图片，开始处理...`)
      const result = await this.imageCache.processImages(urls, (status) => this.sendProgressUpdate(status))

      const imageMapping = {}
      const images = []
      const taken = new Set()
      const byUrl = new Map(result.images.map((image) => [image.originalUrl, image]))
      for (const url of urls) {
        const localPath = result.mapping?.[url]
        const image = byUrl.get(url)
        // A page may import only a file the archive holds: an image without
        // bytes keeps its address.
        if (localPath && image?.success && image.data) {
          const filename = uniqueFileName(lastSegment(localPath), taken)
          imageMapping[url] = { type: 'local', filename, localPath: `./src/assets/images/${filename}` }
          console.log(`${TAG} 打包图片: ${filename} (${image.size} bytes)`)
          images.push({ ...image, filename })
        } else {
          imageMapping[url] = { type: 'network', url }
          console.warn(`${TAG} 图片处理失败: ${url}`, image?.error || '未知错误')
        }
      }
      this.reportImages(result)
      return { images, imageMapping }
    } catch (error) {
      console.error(`${TAG} 图片处理失败:`, error)
      this.message.warning(`图片处理失败: ${messageOf(error)}，将使用原始网络地址`)
      return { images: [], imageMapping: {} }
    }
  }

  reportImages({ totalImages, successCount: ok, cachedCount: cached, downloadedCount: downloaded }) {
    const failed = totalImages - ok
    let status
    let notice
    if (failed === 0) {
      status = `图片处理完成: ${ok} 张全部成功 (缓存命中: ${cached}, 新下载: ${downloaded})`
      if (cached > 0 && downloaded > 0) {
        notice = { title: '图片处理完成', message: `成功处理 ${ok} 张图片 (缓存命中: ${cached}, 新下载: ${downloaded})，导出的项目可离线使用` }
      } else if (cached > 0) {
        notice = { title: '图片处理完成', message: `成功使用缓存 ${cached} 张图片，无需重新下载，导出速度更快！` }
      } else {
        notice = { title: '图片下载完成', message: `成功下载 ${downloaded} 张网络图片到本地，导出的项目可离线使用` }
      }
      notice = { ...notice, type: 'success', duration: 5000 }
    } else if (ok > 0) {
      status = `图片处理完成: ${ok} 张成功, ${failed} 张失败(将保留网络地址)`
      notice = {
        title: '图片处理完成(部分失败)',
        message: `成功处理 ${ok} 张图片，${failed} 张因CORS限制等原因失败，已保留原始网络地址`,
        type: 'warning',
        duration: 8000
      }
    } else {
      status = `图片处理完成: ${failed} 张全部失败(将保留网络地址)`
      notice = {
        title: '图片下载失败',
        message: `${failed} 张图片因CORS限制等原因无法下载，导出的项目将使用原始网络地址`,
        type: 'warning',
        duration: 8000
      }
    }
    this.sendProgressUpdate(status)
    this.later(NOTICE_DELAY, () => this.notify(notice))
  }

  async packAndDeliver(archive, projectName, { outputPath, saveFile }) {
    this.sendProgressUpdate('开始打包项目...')
    const reported = new Set()
    const blob = await archive.generateAsync(
      { type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 9 } },
      ({ percent }) => {
        const progress = 65 + Math.floor(0.2 * percent)
        if (progress % 10 !== 0 || reported.has(progress)) return
        reported.add(progress)
        this.sendProgressUpdate(`项目打包中 ${Math.floor(percent)}%...`, progress)
      }
    )
    this.sendProgressUpdate('打包完成，准备保存...')
    const fileName = `${projectName}.zip`

    if (outputPath) {
      try {
        this.sendProgressUpdate('正在保存项目到指定目录...', 90)
        const path = await this.api.saveBlobToTemp(blob, fileName)
        this.sendProgressUpdate(`项目已保存到: ${path}`, 100)
        return path
      } catch (error) {
        const message = messageOf(error)
        console.error('[DEBUG] 保存项目文件失败:', error)
        this.sendProgressUpdate(`保存项目失败: ${message}`, 100)
        this.later(NOTICE_DELAY, () =>
          this.notify({ title: '保存失败', message: `保存项目失败: ${message}`, type: 'error', duration: 8000 })
        )
        throw error
      }
    }

    if (!saveFile) {
      this.sendProgressUpdate('导出完成，未保存文件', 100)
      return blob
    }

    try {
      this.sendProgressUpdate('请选择保存位置...', 85)
      const path = await this.api.saveFileDialog(fileName, 'ZIP文件', ['zip'], '导出Vue项目', lastExportFolder())
      if (!path) {
        this.sendProgressUpdate('用户取消了保存操作', 100)
        return this.cancelled()
      }
      rememberExportFolder(folderOf(path))
      this.sendProgressUpdate(`正在保存项目到: ${path}`, 90)
      await this.api.saveBlobToFile(blob, path)
      this.sendProgressUpdate(`项目已保存到: ${path}`, 100)
      this.notify({ title: '导出完成', message: `项目已导出到: ${path}`, type: 'success', duration: 5000 })
      return path
    } catch (error) {
      const message = messageOf(error)
      if (message.includes('取消')) {
        this.sendProgressUpdate('保存操作已取消', 100)
        return this.cancelled()
      }
      console.error('[DEBUG] 使用对话框保存文件失败:', error)
      this.sendProgressUpdate(`保存失败: ${message}`, 100)
      return this.deliverByDownload(blob, fileName, message)
    }
  }

  // The archive the chosen place would not take goes to the download folder,
  // and the user learns where; when that fails too, the export has failed.
  async deliverByDownload(blob, fileName, cause) {
    let path
    try {
      ;({ path } = await this.download(blob, fileName))
    } catch (error) {
      throw new Error(`保存失败: ${cause}；保存到下载文件夹也失败: ${messageOf(error)}`, { cause: error })
    }
    if (path === null) {
      this.sendProgressUpdate('已通过浏览器下载保存', 100)
      return blob
    }
    this.sendProgressUpdate(`项目已保存到下载文件夹: ${path}`, 100)
    this.notify({ title: '导出完成', message: `无法保存到所选位置（${cause}），项目已保存到下载文件夹: ${path}`, type: 'warning', duration: 8000 })
    return path
  }

  // Nothing was saved: the caller gets no result to announce as an export.
  cancelled() {
    this.message.info('保存操作已取消')
    return null
  }
}

export const vueProjectExportService = new VueProjectExportService()
export default vueProjectExportService
