// Builds an exported design without a console: the native side unpacks the
// project into a temporary folder, installs and builds it, and the output is
// copied where the user chooses. Each step goes out as "build-progress" and
// "build-log" document events for the export dialog, which tells the user the
// outcome once; the replies say what became of the result and name every
// folder left behind.
import { ElMessage, ElMessageBox } from 'element-plus'
import ApiAdapter from '@/services/host/apiAdapter'
import { vueProjectExportService } from '@/services/export/vueProjectExportService'
import { checkProjectName } from '@/utils/projectName'
import { homeDir } from '@/services/host/hostServices'
import { lastExportFolder, rememberExportFolder } from '@/services/host/dialogFolders'
import { rememberLeftBuildFolder, takeLeftBuildFolders } from './leftBuildFolders'

const TAG = '[VueProjectBuilderService]'
const DEFAULT_PROJECT_NAME = 'vue-project'
const DEFAULT_BUILD_MODE = 'production'
// Folders an unpacked project may sit in besides its own name, in the order tried.
const PROJECT_FOLDER_CANDIDATES = ['orvane-export', 'orvane-project', 'vue-project', 'project']
const FOLDER_DIALOG_TITLE = '选择保存构建结果的位置'

const messageOf = (error) => (error instanceof Error ? error.message : String(error ?? ''))
const joinPath = (folder, name) => `${String(folder).replace(/\/+$/, '')}/${name}`

// The build options the native build is given, as the dialog chose them.
function nativeBuildOptions(projectPath, options) {
  return {
    projectPath,
    useChineseRegistry: options.useChineseRegistry,
    buildMode: options.buildMode || DEFAULT_BUILD_MODE,
    enableChunking: options.enableChunking,
    useNodeModulesCache: options.useNodeModulesCache,
    keepLogVisible: options.keepLogVisible,
    showDetailedProgress: options.showDetailedProgress
  }
}

// A build that failed; `keptFolder` is its temporary folder, left for the
// user to look into (null when the build ran in a folder of the caller's).
export class BuildFailure extends Error {
  constructor(cause, keptFolder) {
    super(messageOf(cause), { cause })
    this.name = 'BuildFailure'
    this.keptFolder = keptFolder
  }
}

export class VueProjectBuilderService {
  constructor({
    api = ApiAdapter,
    message = ElMessage,
    confirm = (text, title, options) => ElMessageBox.confirm(text, title, options),
    prompt = (text, preset) => window.prompt(text, preset),
    home = homeDir,
    exporter = vueProjectExportService
  } = {}) {
    Object.assign(this, { api, message, confirm, prompt, home, exporter })
    this.isInitialized = false
    this.canExport = false
    this.canBuild = false
    this.nodePath = null
    this.npmPath = null
    this.isBuildingProject = false
    this.buildProgress = 0
    this.buildStatus = ''
  }

  async initialize() {
    if (this.isInitialized) return true
    try {
      let report = null
      try {
        report = await this.api.checkBuildEnvironment()
      } catch (error) {
        console.warn(`${TAG} 构建环境检查失败:`, messageOf(error))
      }
      const ready = report?.success === true
      this.nodePath = ready ? 'node' : null
      this.npmPath = ready ? 'npm' : null
      this.canExport = ready
      this.canBuild = ready
      if (ready) {
        console.log(`${TAG} 构建环境可用: Node.js ${report.nodeVersion ?? 'unknown'}, npm ${report.npmVersion ?? 'unknown'}`)
      } else if (report) {
        console.warn(`${TAG} 构建环境检查失败:`, report.message || '未知错误')
      }
    } catch (error) {
      console.error(`${TAG} 构建环境检查出错:`, error)
      this.canExport = false
      this.canBuild = false
    }
    this.isInitialized = true
    return this.canExport
  }

  async checkBuildEnvironment() {
    const report = await this.api.checkBuildEnvironment()
    return report?.success === true
  }

  sendBuildProgress(status, progress, type = progress === 100 ? 'success' : 'info') {
    this.buildStatus = status
    this.buildProgress = progress
    console.log(`${TAG} ${status} (${progress}%)`)
    try {
      document.dispatchEvent(new CustomEvent('build-progress', {
        detail: { status, progress: this.buildProgress, message: status, source: 'VueProjectBuilderService' }
      }))
    } catch (error) {
      console.warn('无法发送构建进度更新:', error)
    }
    try {
      document.dispatchEvent(new CustomEvent('build-log', { detail: { message: status, type, progress: this.buildProgress } }))
    } catch (error) {
      console.warn('无法发送构建日志更新:', error)
    }
  }

  // Replies of the checks made before a build announces anything; null lets it run.
  async refusal(projectName) {
    if (!this.isInitialized && !(await this.initialize())) {
      return { success: false, message: '构建环境不可用且不在调试模式，无法导出项目', canBuild: false, canExport: false }
    }
    if (!this.canExport) return { success: false, message: '当前环境不支持导出功能', canBuild: false, canExport: false }
    if (!this.canBuild) {
      return {
        success: true,
        message: '项目文件已成功导出，但构建环境不完整，无法执行自动构建',
        canBuild: false,
        canExport: true,
        skipBuild: true
      }
    }
    if (this.isBuildingProject) return { success: false, message: '已有构建任务正在进行中', canBuild: true, canExport: true }
    // The name becomes a folder in the user's chosen place and a folder searched
    // in the temporary one: it must stay one plain name.
    const badName = checkProjectName(projectName)
    if (badName) return { success: false, message: badName, canBuild: true, canExport: true }
    return null
  }

  async buildProject(inputPath, options = {}) {
    const projectName = options.projectName || DEFAULT_PROJECT_NAME
    const refused = await this.refusal(projectName)
    if (refused) return refused

    this.isBuildingProject = true
    this.sendBuildProgress('开始构建项目...', 0)
    await this.removeLeftFolders()
    const workspace = { tempDir: null, projectDir: inputPath }
    let result
    try {
      if (!(await this.checkBuildEnvironment())) throw new Error('构建环境不可用')
      this.sendBuildProgress('准备构建环境...', 10)
      if (String(inputPath).endsWith('.zip')) {
        this.sendBuildProgress('解压项目文件...', 20)
        workspace.tempDir = await this.api.createTempDir()
        await this.api.extractZip(inputPath, workspace.tempDir)
        workspace.projectDir = await this.findProjectFolder(workspace.tempDir, options.projectName)
      }
      this.sendBuildProgress('检查项目文件...', 30)
      const manifest = joinPath(workspace.projectDir, 'package.json')
      if (!(await this.api.checkFileExists(manifest))) throw new Error(`项目文件不存在: ${manifest}`)
      this.sendBuildProgress('开始构建...', 40)
      result = await this.api.buildVueProject(nativeBuildOptions(workspace.projectDir, options))
      this.isBuildingProject = false
      if (result?.success !== true) throw new Error(result?.message || '构建失败')
    } catch (error) {
      this.isBuildingProject = false
      this.sendBuildProgress(`构建失败: ${messageOf(error)}`, 100, 'error')
      this.leaveForNextBuild(workspace)
      throw new BuildFailure(error, workspace.tempDir)
    }

    this.sendBuildProgress('构建完成', 90)
    const saved = result.distPath ? await this.saveResult(result.distPath, projectName) : {}
    if (saved.saveError) {
      // The result stays where the reply says, for the user to copy by hand.
      this.leaveForNextBuild(workspace)
    } else {
      // The unpacked project (its node_modules many thousands of files) is
      // removed while the result is answered: the user waits on the copy alone.
      this.sendBuildProgress('清理临时文件...', 99)
      this.cleanup(workspace)
    }
    // Where the output is now: the copy, the kept result, or (a folder of the
    // caller's) where it was built; a removed temporary output is nowhere.
    const outputPath = saved.finalSavedPath ?? saved.keptAt ?? (workspace.tempDir ? null : result.outputPath)
    this.sendBuildProgress('构建流程完成', 100)
    return { ...result, outputPath, ...saved, canBuild: true, canExport: true }
  }

  // First folder holding a package.json: the unpacked folder itself, the
  // project's own folder, then the usual names; else the unpacked folder.
  async findProjectFolder(tempDir, projectName) {
    const candidates = [
      [tempDir, '找到项目根目录:'],
      ...(projectName ? [[joinPath(tempDir, projectName), '找到项目子目录:']] : []),
      ...PROJECT_FOLDER_CANDIDATES.map((name) => [joinPath(tempDir, name), '找到项目子目录:'])
    ]
    try {
      for (const [folder, line] of candidates) {
        if (await this.api.checkFileExists(joinPath(folder, 'package.json'))) {
          console.log(`${TAG} ${line}`, folder)
          return folder
        }
      }
      console.warn(`${TAG} 未找到package.json，使用临时目录作为项目目录`)
    } catch (error) {
      console.warn(`${TAG} 查找项目目录出错:`, error)
    }
    return tempDir
  }

  // Copies the output to "<chosen>/<name>_dist" and says what became of it:
  // { finalSavedPath }, { saveCancelled: true } when the user chose no folder
  // or kept the existing one, or { saveError, keptAt } when the copy failed.
  async saveResult(distPath, projectName) {
    this.sendBuildProgress('准备保存构建结果...', 95)
    const cancelled = () => {
      this.sendBuildProgress('用户取消了保存操作', 95)
      return { saveCancelled: true }
    }
    try {
      const folder = await this.chooseTargetFolder(projectName)
      if (!folder) return cancelled()
      const target = joinPath(folder, `${projectName}_dist`)
      if (!(await this.mayReplace(target))) return cancelled()
      const copied = await this.api.copyBuildResult(distPath, target)
      if (copied?.success !== true) throw new Error(copied?.message || '未知错误')
      const savedPath = copied.savedPath || target
      this.sendBuildProgress(`构建结果已保存到: ${savedPath}`, 98)
      return { finalSavedPath: savedPath }
    } catch (error) {
      const reason = messageOf(error)
      console.warn(`${TAG} 保存构建结果失败:`, reason)
      this.sendBuildProgress(`保存构建结果时出错: ${reason}`, 95, 'error')
      return { saveError: reason, keptAt: distPath }
    }
  }

  async chooseTargetFolder(projectName) {
    try {
      const folder = await this.api.selectFolderDialog(FOLDER_DIALOG_TITLE, lastExportFolder())
      rememberExportFolder(folder)
      return folder
    } catch (error) {
      console.warn(`${TAG} 文件夹选择对话框不可用:`, messageOf(error))
      const preset = await this.home().catch(() => '')
      return this.prompt(`文件夹选择对话框不可用，请输入保存构建结果的文件夹路径（项目名：${projectName}）:`, preset)
    }
  }

  // An existing folder of the result's name is replaced only when the user says so.
  async mayReplace(target) {
    if (!(await this.api.checkFileExists(target))) return true
    try {
      await this.confirm(`文件夹 ${target} 已存在，替换后其中原有的内容将被删除。是否替换？`, '替换确认', {
        confirmButtonText: '替换',
        cancelButtonText: '取消',
        type: 'warning'
      })
      return true
    } catch {
      return false
    }
  }

  // Removes the unpacked folder and the project folder below it; a folder the
  // caller passed in is never touched.
  async cleanup({ tempDir, projectDir }) {
    if (!tempDir) return
    await this.removeFolders(projectDir && projectDir !== tempDir ? [tempDir, projectDir] : [tempDir])
  }

  async removeFolders(paths) {
    try {
      const report = await this.api.cleanupBuildTemp(paths)
      if (report?.success === false) console.warn(`${TAG} 临时文件清理部分失败:`, report.errors)
    } catch (error) {
      console.warn(`${TAG} 清理临时文件时出错:`, error)
    }
  }

  leaveForNextBuild({ tempDir }) {
    if (tempDir) rememberLeftBuildFolder(tempDir)
  }

  async removeLeftFolders() {
    const folders = takeLeftBuildFolders()
    if (folders.length > 0) await this.removeFolders(folders)
  }

  async exportAndBuildProject(canvasList, options = {}) {
    let zipPath
    // An export that gave no archive has told the user why itself.
    let exportTold = false
    try {
      if (!this.isInitialized && !(await this.initialize())) throw new Error('当前环境不支持导出功能')
      if (!this.canExport) throw new Error('当前环境不支持导出功能')
      const { exporter } = this
      if (!exporter) throw new Error('无法加载导出服务')
      if (!exporter.initialized) await exporter.initialize()
      zipPath = await exporter.exportVueProject(canvasList, { ...options, outputPath: true, saveFile: false })
      exportTold = !zipPath
      if (!zipPath) throw new Error('导出项目失败，没有返回结果')
    } catch (error) {
      const reason = messageOf(error)
      console.error(`${TAG} 导出并构建项目失败:`, error)
      if (!exportTold) this.message.error(`导出项目失败: ${reason}`)
      return { success: false, message: reason, canBuild: this.canBuild, canExport: this.canExport }
    }

    if (!this.canBuild) {
      return {
        success: true,
        message: '项目导出成功，但构建环境不完整，无法执行自动构建',
        exportPath: zipPath,
        canBuild: false,
        canExport: true,
        skipBuild: true
      }
    }
    if (options.skipBuild) {
      return { success: true, message: '项目导出成功，构建步骤被跳过', exportPath: zipPath, canBuild: true, canExport: true, skipBuild: true }
    }

    try {
      const result = await this.buildProject(zipPath, options)
      if (!result?.success) {
        return { success: true, message: '项目导出成功，但构建失败', exportPath: zipPath, buildError: result?.message || '构建失败', canBuild: true, canExport: true }
      }
      const { outputPath, finalSavedPath, saveCancelled, saveError, keptAt } = result
      const saved = finalSavedPath ? { finalSavedPath } : saveCancelled ? { saveCancelled } : saveError ? { saveError, keptAt } : {}
      return { success: true, message: '项目导出并构建成功', exportPath: zipPath, outputPath, ...saved, canBuild: true, canExport: true }
    } catch (error) {
      console.error(`${TAG} 构建失败:`, error)
      // The exported archive and the failed build's folder stay where the reply says.
      const kept = error?.keptFolder ? { keptFolder: error.keptFolder } : {}
      return { success: true, message: '项目导出成功，但构建失败', exportPath: zipPath, buildError: messageOf(error), ...kept, canBuild: true, canExport: true }
    }
  }
}

export const vueProjectBuilderService = new VueProjectBuilderService()
export default vueProjectBuilderService
