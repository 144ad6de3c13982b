// Live debug mode: the design runs as a real Vue project in a dev server and
// follows every edit. Starting writes the project into the application cache
// folder and runs the start script through the host's "debug-console" entry;
// after each edit of the design store the pages are rewritten section by
// section, so the dev server reloads only what changed.
import JSZip from 'jszip'
import { ElMessage, ElNotification } from 'element-plus'
import ApiAdapter from '@/services/host/apiAdapter'
import * as hostServices from '@/services/host/hostServices'
import { autoComponentLoader } from '@/utils/autoComponentLoader'
import { vueProjectExportService } from '@/services/export/vueProjectExportService'
import { vueProjectFileUtils } from '@/services/export/vueProjectFileUtils'
import { vueProjectComponentProcessor } from '@/services/export/vueProjectComponentProcessor'
import { vueProjectTemplateGenerator } from '@/services/export/vueProjectTemplateGenerator'
import { vueFileIncrementalUpdater } from '@/services/debug/vueFileIncrementalUpdater'
import { debugRoutes, generatePageNaming } from '@/services/debug/debugProjectPages'
import { pause } from '@/utils/pause.js'
import { spacedWriter } from '@/utils/spacedWrites.js'
import {
  DEBUG_HOST,
  DEV_SERVER_PID_FILE,
  DEV_SERVER_STOP_FILE,
  debugStartScript
} from '@/services/debug/debugStartScript'

const TAG = '[VueProjectDebugService]'
const PROJECT_NAME = 'debug-project'
const WORKSPACE = 'debug-workspace'
const START_SCRIPT = 'debug_start.sh'
const CONSOLE_ENTRY = 'debug-console'
const CONSOLE_SETTLE_DELAY = 500
const AFTER_UPDATE_PAUSE = 200
// The script looks for the stop file twice a second; npm and Vite end at once.
const SERVER_END_POLL = 250
const SERVER_END_WAIT = 30000

// Every store action that changes what a page shows.
export const WATCHED_ACTIONS = Object.freeze([
  'addComponent', 'deleteComponent', 'updateComponentStyle', 'updateComponentProps', 'updateComponentRootProps',
  'moveComponent', 'copyComponent', 'pasteComponent', 'alignSelectedComponents', 'resizeSelectedComponents',
  'refreshComponent', 'addOptionToGroup', 'removeOptionFromGroup', 'updateOptionInGroup',
  'createCanvas', 'removeCanvas', 'renameCanvas',
  'undo', 'redo', 'updateCanvasSize', 'updateCanvasStyle', 'alignToCanvas', 'resizeToCanvas',
  'distributeSelectedComponents'
])

const messageOf = (error) => (error instanceof Error ? error.message : String(error ?? ''))

function typesInTrees(canvasList) {
  const types = new Set()
  const visit = (nodes) => {
    for (const node of Array.isArray(nodes) ? nodes : []) {
      if (typeof node?.type === 'string' && node.type.startsWith('ov-')) types.add(node.type)
      visit(node?.children)
    }
  }
  for (const canvas of canvasList) visit(canvas?.components)
  return [...types]
}

export class VueProjectDebugService {
  constructor({
    api = ApiAdapter,
    host = hostServices,
    exportService = vueProjectExportService,
    fileUtils = vueProjectFileUtils,
    processor = vueProjectComponentProcessor,
    generator = vueProjectTemplateGenerator,
    updater = vueFileIncrementalUpdater,
    registry = autoComponentLoader,
    message = ElMessage,
    notify = ElNotification,
    createArchive = () => new JSZip()
  } = {}) {
    Object.assign(this, { api, host, exportService, fileUtils, processor, generator, updater, registry, message, notify, createArchive })
    // Every write into the running project goes through here, so the dev server sees the last one of each file.
    this.writeProjectFile = spacedWriter((path, text) => this.api.saveProjectFile(path, text))
    this.isDebugging = false
    this.debugProjectPath = null
    this.workspacePath = null
    this.devServerPort = 3000
    this.debugUrl = null
    this.canvasWatcher = null
    this.isWatchingCanvas = false
    this.updateDebounceTimer = null
    this.updateDebounceDelay = 300
    this.isUpdatingFiles = false
    this.updatePending = false
    this.lastCanvasCount = 0
    // where a detached dev server writes its output; null in a terminal
    this.consoleLog = null
    this.initialized = false
  }

  async initialize() {
    if (this.initialized) return
    if (!this.exportService.initialized) await this.exportService.initialize()
    this.initialized = true
  }

  async checkDebugEnvironment() {
    const report = await this.api.checkBuildEnvironment()
    if (!report?.success) throw new Error('Node.js或npm环境不可用，请确保已正确安装Node.js')
  }

  async resolveProjectPaths() {
    if (this.debugProjectPath) return
    const cache = await this.host.appCacheDir()
    this.workspacePath = await this.host.joinPath(cache, WORKSPACE)
    this.debugProjectPath = await this.host.joinPath(this.workspacePath, PROJECT_NAME)
  }

  async hasDebugProject() {
    try {
      await this.resolveProjectPaths()
      const exists = (await this.host.pathExists(this.debugProjectPath)) &&
        (await this.host.pathExists(`${this.debugProjectPath}/package.json`))
      if (!exists) return { exists: false, needsInstall: true }
      return { exists: true, needsInstall: !(await this.host.pathExists(`${this.debugProjectPath}/node_modules`)) }
    } catch (error) {
      console.error(`${TAG} 检查调试项目失败:`, error)
      return { exists: false, needsInstall: true }
    }
  }

  async startDebugMode(canvasList, designStore) {
    const windows = Array.isArray(canvasList) ? canvasList : []
    if (this.isDebugging) {
      this.message.info('调试模式已在运行中，将在现有窗口中显示')
      try {
        await this.generateDebugProject(windows)
      } catch (error) {
        console.warn(`${TAG} 重新生成调试项目失败:`, error)
      }
      return { success: true, debugUrl: this.debugUrl, debugProjectPath: this.debugProjectPath }
    }
    try {
      await this.initialize()
      await this.checkDebugEnvironment()
      const { exists } = await this.hasDebugProject()
      this.isDebugging = true
      this.message.info('正在启动调试模式...')
      if (!exists) this.message.info('首次启动调试模式，正在初始化项目...')
      await this.generateDebugProject(windows)
    } catch (error) {
      this.isDebugging = false
      const message = messageOf(error)
      this.message.error(`启动调试模式失败: ${message}`)
      return { success: false, message }
    }
    const server = await this.startDevServerWithCmd()
    if (!server.success) {
      this.isDebugging = false
      this.debugUrl = null
      return server
    }
    this.startWatchingCanvas(designStore)
    this.notify({
      title: '调试模式已启动',
      message: server.terminal
        ? `终端 ${server.terminal} 已打开，正在自动安装依赖并启动开发服务器，地址: ${this.debugUrl}`
        : `正在后台自动安装依赖并启动开发服务器（输出写入 ${server.log}），地址: ${this.debugUrl}`,
      type: 'success',
      duration: 8000
    })
    return { success: true, debugUrl: this.debugUrl, debugProjectPath: this.debugProjectPath }
  }

  async generateDebugProject(canvasList) {
    await this.resolveProjectPaths()
    const blob = await this.generateDebugProjectZip(canvasList)
    if (!blob) throw new Error('生成调试项目失败')
    const zipPath = await this.api.saveBlobToTemp(blob, `${PROJECT_NAME}.zip`)
    await this.extractZipFile(zipPath, this.workspacePath)
    this.lastCanvasCount = canvasList.length
    return { success: true, filePath: this.debugProjectPath }
  }

  generateDebugProjectZip(canvasList) {
    return this.generateCustomDebugProject(canvasList)
  }

  async generateCustomDebugProject(canvasList) {
    const archive = this.createArchive()
    this.fileUtils.generateProjectStructure(archive, PROJECT_NAME)
    const types = this.collectUsedComponents(canvasList)
    await this.exportService.ensureComponentsMapping?.(types)
    this.generatePagesAndRoutesForDebug(archive, canvasList)
    const { templates, dependencies } = await this.processor.getComponentTemplates(types)
    await this.fileUtils.copyComponentsToProject(
      archive, PROJECT_NAME, types, templates, dependencies, this.exportService.componentTypeToPathMap, true
    )
    try {
      await this.fileUtils.addBridgeServiceToProject(archive, PROJECT_NAME)
    } catch (error) {
      console.error(`${TAG} 添加桥接服务失败:`, error)
    }
    try {
      await this.fileUtils.copyComposablesToProject(archive, PROJECT_NAME)
    } catch (error) {
      console.error(`${TAG} 添加composables失败:`, error)
    }
    this.exportService.generateConfigFiles(archive, PROJECT_NAME)
    await this.fileUtils.copyStaticAssets(archive, PROJECT_NAME, [])
    return archive.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 6 } })
  }

  collectUsedComponents(canvasList) {
    const merged = new Set()
    for (const canvas of canvasList) {
      if (!Array.isArray(canvas?.components)) continue
      for (const type of this.processor.collectUsedComponentTypes(canvas.components, { includeServiceComponents: 'force' })) {
        merged.add(type)
      }
    }
    return [...merged]
  }

  pageText(canvas, pageName) {
    return this.generator.generatePageVue(PROJECT_NAME, canvas, pageName, {})
  }

  routerText(canvasList) {
    const { importLines, routes } = debugRoutes(canvasList)
    return this.generator.generateRouterJs(importLines, routes)
  }

  generatePagesAndRoutesForDebug(archive, canvasList) {
    canvasList.forEach((canvas, index) => {
      const { pageName, fileName } = generatePageNaming(canvas, index, canvasList.length)
      archive.file(`${PROJECT_NAME}/src/views/${fileName}`, this.pageText(canvas ?? {}, pageName))
    })
    archive.file(`${PROJECT_NAME}/src/router/index.js`, this.routerText(canvasList))
  }

  extractZipFile(zipPath, extractTo) {
    return this.api.extractZip(zipPath, extractTo)
  }

  serverFiles() {
    return {
      projectDir: this.debugProjectPath,
      pidFile: `${this.workspacePath}/${DEV_SERVER_PID_FILE}`,
      stopFile: `${this.workspacePath}/${DEV_SERVER_STOP_FILE}`
    }
  }

  async startDevServerWithCmd() {
    this.debugUrl = `http://${DEBUG_HOST}:${this.devServerPort}`
    try {
      const script = debugStartScript({ paths: this.serverFiles(), port: this.devServerPort })
      const scriptPath = await this.api.saveBlobToTemp(new TextEncoder().encode(script), START_SCRIPT)
      // The host answers once the script runs, in a terminal ({terminal}) or
      // detached into its log ({log}); a script that cannot start is told here.
      const reply = await this.host.runShellScope(CONSOLE_ENTRY, [scriptPath])
      console.log(`${TAG} 开发服务器控制台已启动:`, reply)
      await pause(CONSOLE_SETTLE_DELAY)
      this.consoleLog = reply?.log ?? null
      return { success: true, terminal: reply?.terminal ?? null, log: this.consoleLog }
    } catch (error) {
      const message = messageOf(error)
      this.message.error({ message: `启动开发服务器失败: ${message}`, duration: 5000 })
      return { success: false, message }
    }
  }

  startWatchingCanvas(designStore) {
    if (this.isWatchingCanvas) {
      console.log(`${TAG} 画布监听已在运行`)
      return
    }
    this.lastCanvasCount = designStore?.canvasList?.length ?? 0
    this.canvasWatcher = designStore.$onAction(({ name, args, after }) => {
      if (!WATCHED_ACTIONS.includes(name)) return
      if (name === 'addComponent' && args.length > 0) {
        this.handleComponentAdded(args[0]).catch((error) => console.error(`${TAG} 处理新增组件失败:`, error))
      }
      after(() => this.debouncedCanvasUpdate(designStore))
    })
    this.isWatchingCanvas = true
  }

  debouncedCanvasUpdate(designStore) {
    clearTimeout(this.updateDebounceTimer)
    this.updateDebounceTimer = setTimeout(() => {
      this.updateDebounceTimer = null
      this.onCanvasChanged(designStore)
    }, this.updateDebounceDelay)
  }

  // An update that fires while one runs is kept as one trailing update, so
  // the last edit always reaches the project.
  async onCanvasChanged(designStore) {
    if (!this.isDebugging) {
      console.log(`${TAG} 调试模式未启动，跳过同步`)
      return
    }
    if (this.isUpdatingFiles) {
      console.log(`${TAG} 文件更新操作正在进行中，将在其完成后再更新一次`)
      this.updatePending = true
      return
    }
    this.isUpdatingFiles = true
    try {
      do {
        this.updatePending = false
        try {
          await this.updateDebugProjectFiles(designStore?.canvasList ?? [])
          await pause(AFTER_UPDATE_PAUSE)
        } catch (error) {
          this.message.error(`调试文件更新失败: ${messageOf(error)}`)
        }
      } while (this.updatePending && this.isDebugging)
    } finally {
      this.isUpdatingFiles = false
      this.updatePending = false
    }
  }

  async updateDebugProjectFiles(canvasList) {
    if (!this.debugProjectPath || !canvasList?.length) {
      console.warn(`${TAG} 调试项目路径或画布数据无效`)
      return
    }
    const started = Date.now()
    try {
      // Each page goes its own way: the edited one is written without waiting
      // for the other pages' reads, and a page is read while its text is made.
      await Promise.all(canvasList.map((canvas, index) => canvas && this.updatePage(canvas, index, canvasList.length)))
      // Written whenever its text differs: a window added, removed or renamed.
      await this.updateRouterForMultipleCanvas(canvasList)
      this.lastCanvasCount = canvasList.length
    } catch (error) {
      const message = messageOf(error)
      console.error(`${TAG} 调试项目文件更新失败，耗时: ${Date.now() - started}ms`, error)
      if (message.includes('语法错误')) this.message.error('生成的Vue文件有语法错误，请检查画布配置')
      else if (message.includes('ENOENT') || message.includes('文件未找到')) this.message.error('调试项目文件缺失，建议重新生成调试项目')
      else this.message.error(`调试文件更新失败: ${message}`)
      throw error
    }
    await this.updateComponentFiles(canvasList)
    console.log(`${TAG} 所有调试项目文件已更新，耗时: ${Date.now() - started}ms，Vite将自动重新加载`)
  }

  async updatePage(canvas, index, count) {
    const { pageName, fileName } = generatePageNaming(canvas, index, count)
    const target = `${this.debugProjectPath}/src/views/${fileName}`
    const current = this.api.readProjectFile(target)
    // A missing page is the updater's to handle once it asks for the text.
    current.catch(() => {})
    const result = await this.updater.smartUpdateVueFile(target, this.pageText(canvas, pageName), () => current, this.writeProjectFile)
    console.log(`${TAG} 页面 ${fileName}:`, result.isNewFile ? '新文件' : result.updated ? (result.fullReplacement ? '完整替换' : '增量更新') : '无变化')
  }

  generatePageNaming(canvas, index, count) {
    return generatePageNaming(canvas, index, count)
  }

  async updateRouterForMultipleCanvas(canvasList) {
    try {
      const target = `${this.debugProjectPath}/src/router/index.js`
      const text = this.routerText(canvasList)
      let current = null
      try {
        current = (await this.api.readProjectFile(target))?.content ?? null
      } catch {
        current = null
      }
      if (current === text) {
        console.log(`${TAG} 路由配置内容无变化`)
        return
      }
      await this.writeProjectFile(target, text)
    } catch (error) {
      console.error(`${TAG} 更新路由配置失败:`, error)
    }
  }

  // A page may use a type whose files the project lacks (an undo, a project
  // opened while debugging): those files are copied in.
  async updateComponentFiles(canvasList) {
    for (const type of typesInTrees(canvasList)) {
      try {
        const path = this.exportService.componentTypeToPathMap?.[type]
        if (!path) {
          console.warn(`${TAG} 找不到组件映射: ${type}`)
          continue
        }
        if (await this.host.pathExists(`${this.debugProjectPath}/src/components/${path}/index.vue`)) continue
        console.warn(`${TAG} 调试项目缺少组件文件: ${type}，正在复制`)
        await this.copyComponentFilesToDebugProject(type, path)
      } catch (error) {
        console.error(`${TAG} 检查组件文件失败 ${type}:`, error)
      }
    }
  }

  async handleComponentAdded(component) {
    if (!this.isDebugging || !this.debugProjectPath) return
    const type = component?.type
    if (!type) {
      console.warn(`${TAG} 新增组件没有类型`)
      return
    }
    if (!this.registry?.resolveComponentPath) {
      console.warn(`${TAG} 组件加载器不可用`)
      return
    }
    const path = this.registry.resolveComponentPath(type)
    if (!path) {
      console.warn(`${TAG} 无法解析组件路径: ${type}`)
      return
    }
    await this.copyComponentFilesToDebugProject(type, path)
  }

  async copyComponentFilesToDebugProject(type, path) {
    try {
      const { templates, dependencies } = await this.processor.getComponentTemplates([type])
      const archive = this.createMockZipForDebugProject()
      await this.fileUtils.copyComponentsToProject(archive, '', [type], templates, dependencies, { [type]: path }, true)
      await archive.settled()
    } catch (error) {
      console.error(`${TAG} 复制组件文件失败 ${type}:`, error)
    }
  }

  // The two archive operations the component copier uses, writing to disk.
  createMockZipForDebugProject(writes = []) {
    const adapter = {
      folder: (name) => {
        console.log(`${TAG} MockZip folder: ${name}`)
        return this.createMockZipForDebugProject(writes)
      },
      file: (path, content) => {
        const at = path.indexOf('/src/components/')
        const relative = at >= 0 ? path.slice(at + 1) : path.replace(/^\//, '')
        const target = `${this.debugProjectPath}/${relative}`
        writes.push(this.writeProjectFile(target, content).catch((error) => {
          console.error(`${TAG} MockZip写入文件失败 ${target}:`, error)
        }))
        return adapter
      },
      settled: () => Promise.all(writes)
    }
    return adapter
  }

  async stopDebugMode() {
    if (!this.isDebugging) return
    try {
      this.canvasWatcher?.()
      this.canvasWatcher = null
      this.isWatchingCanvas = false
      clearTimeout(this.updateDebounceTimer)
      this.updateDebounceTimer = null
      this.isDebugging = false
      this.debugUrl = null
      this.updater.clearCache()
      this.writeProjectFile.forget()
      const ended = await this.endDevServer()
      if (ended === 'none') this.message.success('调试模式已停止')
      else if (ended === 'ended') this.message.success('调试模式已停止，开发服务器已关闭')
      else this.message.warning(this.consoleLog ? '调试模式已停止（后台的开发服务器需要手动关闭）' : '调试模式已停止（终端中的开发服务器需要手动关闭）')
    } catch (error) {
      this.message.error(`停止调试模式失败: ${messageOf(error)}`)
    }
  }

  // The start script keeps a PID file while it runs a command, watches for
  // the stop file, and removes it once the server it ran has ended: the
  // server counts as closed only then. 'none' when no server runs, 'ended',
  // or 'running' when the request could not be made or was not followed.
  async endDevServer() {
    const { pidFile, stopFile } = this.serverFiles()
    if (!(await this.host.pathExists(pidFile))) return 'none'
    try {
      await this.api.saveProjectFile(stopFile, 'stop\n')
    } catch (error) {
      console.warn(`${TAG} 无法请求关闭开发服务器:`, error)
      return 'running'
    }
    const deadline = Date.now() + SERVER_END_WAIT
    while (await this.host.pathExists(stopFile)) {
      if (Date.now() >= deadline) return 'running'
      await pause(SERVER_END_POLL)
    }
    return 'ended'
  }

  getDebugStatus() {
    return {
      isDebugging: this.isDebugging,
      debugUrl: this.debugUrl,
      debugProjectPath: this.debugProjectPath,
      isWatchingCanvas: this.isWatchingCanvas
    }
  }

  getDebugInfo() {
    return { ...this.getDebugStatus(), devServerPort: this.devServerPort }
  }

  async openProjectInExplorer() {
    if (!this.debugProjectPath) throw new Error('调试项目路径无效')
    try {
      await this.host.openPath(this.debugProjectPath)
      return { success: true }
    } catch (error) {
      console.error(`${TAG} 打开调试项目目录失败:`, error)
      throw error
    }
  }
}

export const vueProjectDebugService = new VueProjectDebugService()
export default vueProjectDebugService
