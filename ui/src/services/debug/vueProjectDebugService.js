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
import { spacedWriter } from '@/utils/spacedWrites.js'
import { PROJECT_NAME, TAG, messageOf } from '@/services/debug/debugCommon'
import { generationMethods } from '@/services/debug/debugProjectGeneration'
import { devServerMethods } from '@/services/debug/debugDevServer'
import { syncMethods } from '@/services/debug/debugSync'

export { WATCHED_ACTIONS } from '@/services/debug/debugSync'

const WORKSPACE = 'debug-workspace'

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
    // The project is the program's own, made from the design: what it held is replaced whoever changed it.
    this.writeProjectFile = spacedWriter((path, text) => this.api.saveProjectFile(path, text, { overwrite: true }))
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

// Generating the project, running its dev server and following the edits
// are told in files of their own.
Object.assign(VueProjectDebugService.prototype, generationMethods, devServerMethods, syncMethods)

export const vueProjectDebugService = new VueProjectDebugService()
export default vueProjectDebugService
