// The page's half of the self-update: asks the update service for a newer
// version, downloads it through the native side, installs it beside the
// program and restarts through the updater, never with unsaved work untold.
import { reactive, ref } from 'vue'
import { ElMessage, ElMessageBox, ElNotification } from 'element-plus'
import { ApiAdapter } from '../host/apiAdapter.js'
import { getCurrentHostWindow } from '../host/hostWindow.js'
import { indexedDBStorage } from '../project/indexedDBStorage.js'
import { confirmUnsavedChanges } from '../editor/unsavedChangesGuard.js'
import { envManager } from '@/utils/envManager.js'
import { pause } from '@/utils/pause.js'

const TAG = '[AutoUpdateService]'
const CONFIG_KEY = 'updateConfig'
const CLIENT_ID_KEY = 'clientId'
const LEGACY_CLIENT_ID_KEY = 'orvane_clientId'
const FIRST_CHECK_DELAY_MS = 5000
const RESTART_DELAY_MS = 3000
const ARCHIVE_NAME = 'update.zip'
const SIZE_UNITS = ['Bytes', 'KB', 'MB', 'GB', 'TB']
// The native side names the machine as the system does; the update service
// and the settings know these two by other names.
const ARCHITECTURE_OF_MACHINE = { x86_64: 'x64', aarch64: 'arm64' }

const failureText = (error) => (typeof error === 'string' ? error : error?.message ?? String(error))

// A check that got no answer is told as such: the engine's own words for a
// refused connection ("Load failed", "Failed to fetch") mean nothing to a user.
export function checkFailureText(error) {
  if (error?.name === 'TimeoutError' || error?.name === 'AbortError') return '更新服务器响应超时'
  if (error instanceof TypeError) return '无法连接更新服务器'
  return failureText(error)
}

export function formatFileSize(bytes) {
  if (!bytes) return '0 Bytes'
  const i = Math.min(SIZE_UNITS.length - 1, Math.floor(Math.log(bytes) / Math.log(1024)))
  return `${Number.parseFloat((bytes / 1024 ** i).toFixed(2))} ${SIZE_UNITS[i]}`
}

const emptyProgress = () => ({ downloaded: 0, total: 0, percentage: 0, speed: 0, status: 'pending' })

export class AutoUpdateService {
  constructor({
    api = ApiAdapter,
    storage = indexedDBStorage,
    env = envManager,
    fetchImpl = (...args) => fetch(...args),
    confirmUnsaved = confirmUnsavedChanges,
    notify = ElNotification,
    message = ElMessage,
    messageBox = ElMessageBox,
    currentWindow = getCurrentHostWindow
  } = {}) {
    Object.assign(this, { api, storage, env, fetchImpl, confirmUnsaved, notify, message, messageBox, currentWindow })
    this.checkTimer = null
    this.firstCheckTimer = null
    this.checkEveryMs = 0
    this.autoCheckWanted = false
    this.runningCheck = null
    this.tellCheckOutcome = false
    this.notifiedVersion = null
    this.downloadController = null
    // the last verified archive and the private folder made for it: kept
    // until it is installed or a newer archive is verified
    this.downloadedFilePath = null
    this.downloadedFolder = null
    // for the screens: a verified archive is kept and can be installed
    this.hasDownloadedUpdate = ref(false)
    // set once an update is installed beside the program; only its restart is missing
    this.installedAwaitingRestart = false
    this.isUpdating = false
    this.installingArchive = null
    this.updateInfo = ref(null)
    this.isChecking = ref(false)
    // the last check's failure in the system's words, kept until a check succeeds
    this.checkFailure = ref(null)
    this.downloadProgress = reactive(emptyProgress())
    this.hasUpdate = ref(false)
    this.isUpdateAvailable = ref(false)
    this.showDialogTrigger = ref(0)
    this.appInfo = null
    this.config = reactive(this.loadConfig())
    this.currentVersion = this.getCurrentVersion()
    console.log(`${TAG} 初始化完成，当前版本: ${this.currentVersion}`, { ...this.config })
  }

  getCurrentVersion() {
    try {
      return this.env.getAppConfig().version || '1.0.0'
    } catch {
      return '1.0.0'
    }
  }

  // Platform and architecture are the running program's own, as the native
  // side reports them; a plain browser has neither and asks for any.
  async hostInfo() {
    this.appInfo ??= await this.api.getCurrentAppInfo().catch(() => null)
    return this.appInfo
  }

  async getCurrentPlatform() {
    return (await this.hostInfo())?.platform || 'all'
  }

  async getCurrentArchitecture() {
    const machine = (await this.hostInfo())?.architecture
    return ARCHITECTURE_OF_MACHINE[machine] ?? (machine || 'x64')
  }

  loadConfig() {
    const defaults = this.env.getAutoUpdateConfig()
    const config = {
      enabled: defaults.enabled,
      checkInterval: Math.floor(defaults.checkInterval / 60000),
      autoDownload: defaults.autoDownload,
      autoInstall: false,
      includePrerelease: defaults.includePrerelease,
      platform: 'all',
      architecture: 'x64'
    }
    this.configLoaded = Promise.all([
      this.storage.getItem(CONFIG_KEY).catch((error) => console.warn(`${TAG} 读取更新设置失败:`, failureText(error))),
      this.getCurrentPlatform(),
      this.getCurrentArchitecture()
    ]).then(([stored, platform, architecture]) => {
      Object.assign(this.config, { platform, architecture }, stored && typeof stored === 'object' ? stored : {})
      Object.assign(this.config, { platform, architecture })
      // the stored settings may switch the periodic check off or change its interval
      if (this.autoCheckWanted) this.scheduleAutoCheck()
    })
    return config
  }

  async saveConfig() {
    try {
      await this.storage.setItem(CONFIG_KEY, { ...this.config })
    } catch (error) {
      console.error(`${TAG} 保存更新设置失败:`, failureText(error))
    }
  }

  async updateConfig(changes) {
    Object.assign(this.config, changes)
    await this.saveConfig()
    this.startAutoCheck()
  }

  getConfig() {
    return { ...this.config }
  }

  async getClientId() {
    let id = await this.storage.getItem(CLIENT_ID_KEY)
    if (id) return id
    id = localStorage.getItem(LEGACY_CLIENT_ID_KEY)
    if (id) localStorage.removeItem(LEGACY_CLIENT_ID_KEY)
    else id = `client_${Math.random().toString(36).slice(2, 15)}_${Date.now().toString(36)}`
    await this.storage.setItem(CLIENT_ID_KEY, id)
    return id
  }

  // One check runs at a time, whoever asks: a caller who asks meanwhile
  // shares the running one, and a manual ask makes its outcome told.
  checkForUpdate(showNotification = false) {
    this.tellCheckOutcome ||= showNotification
    if (this.runningCheck) {
      console.log(`${TAG} 正在检查更新中，跳过`)
      return this.runningCheck
    }
    this.isChecking.value = true
    this.runningCheck = this.runCheck().finally(() => {
      this.runningCheck = null
      this.tellCheckOutcome = false
      this.isChecking.value = false
    })
    return this.runningCheck
  }

  async runCheck() {
    try {
      await this.configLoaded
      const query = new URLSearchParams({
        current_version: this.currentVersion,
        platform: this.config.platform,
        architecture: this.config.architecture,
        client_id: await this.getClientId()
      })
      const address = `${this.env.getUpdateApiUrl()}?${query}`
      const response = await this.fetchImpl(address, {
        method: 'GET',
        headers: { 'Content-Type': 'application/json' },
        signal: AbortSignal.timeout(this.env.getApiConfig().timeout)
      })
      if (!response.ok) throw new Error(`HTTP ${response.status}: ${response.statusText}`)
      const body = await response.json()
      let info
      if (body?.success === true && body.data) info = body.data
      else if (body && 'has_update' in body) info = body
      else throw new Error('API响应格式不正确')
      this.updateInfo.value = info
      this.hasUpdate.value = this.isUpdateAvailable.value = Boolean(info.has_update)
      this.checkFailure.value = null
      if (info.has_update) this.announceUpdate(info, this.tellCheckOutcome)
      else if (this.tellCheckOutcome) this.message.success('当前已是最新版本')
      return info
    } catch (error) {
      const text = checkFailureText(error)
      console.error(`${TAG} 检查更新失败:`, failureText(error))
      this.checkFailure.value = text
      if (this.tellCheckOutcome) this.message.error(`检查更新失败: ${text}`)
      return null
    }
  }

  // A periodic check that finds the version already announced says nothing
  // again; one the user asked for always answers.
  announceUpdate(info, asked) {
    const version = info.latest_version?.version_number
    if (!asked && version === this.notifiedVersion) return
    this.notifiedVersion = version
    this.showUpdateNotification(info)
  }

  showUpdateNotification(info) {
    const latest = info?.latest_version
    if (!latest) return
    const forced = Boolean(latest.is_forced)
    this.notify({
      title: forced ? '🚨 强制更新可用' : '🎉 新版本可用',
      message: `发现新版本 ${latest.version_number}: ${latest.version_name}`,
      type: forced ? 'warning' : 'info',
      duration: forced ? 0 : 8000,
      onClick: () => this.showUpdateDialog(info)
    })
  }

  async showUpdateDialog(info) {
    const shown = info ?? this.updateInfo.value
    if (!shown?.latest_version) {
      this.message.warning('没有可用的更新信息')
      return
    }
    this.updateInfo.value = shown
    this.hasUpdate.value = this.isUpdateAvailable.value = true
    this.showDialogTrigger.value++
  }

  resetProgress() {
    Object.assign(this.downloadProgress, emptyProgress())
    delete this.downloadProgress.error
  }

  // The archive goes to a fresh private folder under a fixed name: the server
  // chooses nothing of where it lands. A download that fails or is cancelled
  // takes only its own folder with it; the last verified archive stays
  // installable until this one is verified in its place.
  async downloadUpdate(downloadUrl, expectedHash) {
    this.resetProgress()
    const controller = new AbortController()
    this.downloadController = controller
    this.downloadProgress.status = 'downloading'
    const development = this.env.getDevelopmentConfig()
    if (this.env.isDevelopment() || development.simulateUpdate) {
      await this.simulateDownload(development.simulateDownloadSpeed)
      this.notify.success({ title: '模拟下载完成', message: '开发环境：模拟更新下载完成' })
      return true
    }
    let folder = null
    let targetPath = null
    let stopListening = null
    try {
      folder = await this.api.createTempDir()
      targetPath = `${folder}/${ARCHIVE_NAME}`
      this.notify.info({ title: '开始下载更新', message: '正在下载更新文件，请稍候...', duration: 3000 })
      stopListening = await this.api.onDownloadProgress((payload) => {
        if (controller.signal.aborted) return
        const { downloaded, total, percentage, speed, status, error } = payload ?? {}
        Object.assign(this.downloadProgress, { downloaded, total, percentage, speed, status })
        if (error !== undefined && error !== null) this.downloadProgress.error = error
      })
      const done = await this.api.downloadUpdateFile(downloadUrl, targetPath, expectedHash || null)
      if (controller.signal.aborted) throw new Error('下载已取消')
      if (done !== true) throw new Error('下载失败')
      await this.keepVerifiedDownload(targetPath, folder)
      return true
    } catch (error) {
      if (targetPath) await this.cleanup([targetPath, folder])
      if (controller.signal.aborted) return false
      const text = failureText(error)
      Object.assign(this.downloadProgress, { status: 'error', error: text })
      this.notify.error({ title: '下载失败', message: `更新下载失败: ${text}`, duration: 8000 })
      return false
    } finally {
      await stopListening?.().catch(() => {})
      if (this.downloadController === controller) this.downloadController = null
    }
  }

  // The newer archive replaces the kept one, whose folder goes unless an
  // install of it is under way (that install removes it when it ends).
  async keepVerifiedDownload(archivePath, folder) {
    const replaced = this.downloadedFolder
    const replacedArchive = this.downloadedFilePath
    Object.assign(this, { downloadedFilePath: archivePath, downloadedFolder: folder, installedAwaitingRestart: false })
    this.hasDownloadedUpdate.value = true
    if (replaced && replacedArchive !== this.installingArchive) await this.cleanup([replaced])
  }

  // The archive is gone once an install of it ends, installed or refused.
  forgetDownload(archivePath) {
    if (this.downloadedFilePath !== archivePath) return
    Object.assign(this, { downloadedFilePath: null, downloadedFolder: null })
    this.hasDownloadedUpdate.value = false
  }

  async simulateDownload(bytesPerSecond) {
    const total = 52428800
    const speed = bytesPerSecond || this.env.getDevelopmentConfig().simulateDownloadSpeed
    const step = Math.min(1048576, speed / 10)
    const stepMs = (step / speed) * 1000
    const controller = this.downloadController
    this.downloadProgress.total = total
    let downloaded = 0
    while (downloaded < total) {
      if (controller?.signal.aborted) throw new Error('下载已取消')
      await pause(stepMs)
      downloaded = Math.min(total, downloaded + step)
      Object.assign(this.downloadProgress, { downloaded, percentage: Math.round((downloaded / total) * 100), speed })
    }
    Object.assign(this.downloadProgress, { status: 'completed', percentage: 100 })
  }

  // A cancelled download is over for the page: its later events and its
  // result are ignored, and the partial archive is removed when it ends.
  cancelDownload() {
    if (!this.downloadController) return
    this.downloadController.abort()
    this.downloadController = null
    this.downloadProgress.status = 'cancelled'
    console.log(`${TAG} 下载已取消`)
  }

  async cleanup(tempFiles) {
    try {
      await this.api.cleanupUpdateFiles(tempFiles)
    } catch (error) {
      console.error(`${TAG} 清理临时文件失败:`, failureText(error))
    }
  }

  async writeLog(action, fields = {}) {
    const record = { timestamp: new Date().toISOString(), action, platform: navigator.userAgent, currentVersion: this.currentVersion, ...fields }
    try {
      await this.api.writeUpdateLog(JSON.stringify(record, null, 2))
    } catch (error) {
      console.error(`${TAG} 写入更新日志失败:`, failureText(error))
    }
  }

  // The kept archive is installed, also after a later download failed; an
  // update already installed, whose restart was put off or refused, is
  // finished by the restart alone: its archive is gone by then.
  async performUpdateInstall() {
    if (this.downloadedFilePath) return this.performUpdate(this.downloadedFilePath)
    if (this.installedAwaitingRestart) return this.restartApplication()
    throw new Error('没有可用的更新文件，请先下载更新')
  }

  async step(title, message, work) {
    const notice = this.notify.info({ title, message, duration: 0 })
    try {
      return await work()
    } finally {
      notice?.close?.()
    }
  }

  async performUpdate(archivePath) {
    if (this.isUpdating) {
      console.log(`${TAG} 更新正在进行中，跳过重复调用`)
      return
    }
    this.isUpdating = true
    this.installingArchive = archivePath
    // the archive's own download folder goes with it, and only a folder this
    // service made for that archive
    const archiveFolder = archivePath === this.downloadedFilePath ? this.downloadedFolder : null
    const tempFiles = archiveFolder ? [archivePath, archiveFolder] : [archivePath]
    try {
      const folder = await this.step('正在安装更新', '正在准备安装环境，请稍候...', () => this.api.createTempDir())
      tempFiles.push(folder)
      await this.step('解压更新文件', '正在解压更新文件...', async () => {
        if ((await this.api.extractUpdateFile(archivePath, folder)) !== true) throw new Error('解压更新文件失败')
      })
      console.log(`${TAG} 跳过备份步骤，直接进行安装`)
      const result = await this.step('安装更新', '正在安装新版本，请稍候...', () =>
        this.api.installUpdate(folder, null, true))
      if (!result?.success) throw new Error(`安装失败: ${result?.message}`)
      await this.writeLog('update_install_completed', { updateFilePath: archivePath, extractDir: folder, backupPath: null, installResult: result })
      await this.cleanup(tempFiles)
      this.forgetDownload(archivePath)
      this.installedAwaitingRestart = true
      const lines = ['更新安装成功！', '', `新版本已安装到: ${result.installed_path}`]
      if (result.backup_path) lines.push(`备份位置: ${result.backup_path}`)
      lines.push('', '请重启应用程序以使用新版本。')
      const confirmed = await this.messageBox
        .alert(lines.join('\n'), '更新准备完成', { type: 'success', confirmButtonText: '重启应用' })
        .then(() => true, () => false)
      if (confirmed) await this.restartApplication()
      else setTimeout(() => this.restartApplication(), RESTART_DELAY_MS)
    } catch (error) {
      const text = failureText(error)
      console.error(`${TAG} 更新安装失败:`, text)
      await this.writeLog('update_install_error', { error: text, updateFilePath: archivePath })
      await this.cleanup(tempFiles)
      this.forgetDownload(archivePath)
      this.notify.error({ title: '更新安装失败', message: `更新安装过程中出现错误: ${text}`, duration: 10000 })
      throw error
    } finally {
      this.isUpdating = false
      this.installingArchive = null
    }
  }

  // The restart ends the program: unsaved work is saved or given up on
  // purpose first, and a refused restart leaves the program open and says why.
  async restartApplication() {
    if ((await this.confirmUnsaved()) === 'cancelled') {
      this.message.warning('已取消重启：请保存项目后，点击更新图标重新安装以完成更新')
      return false
    }
    await this.writeLog('restart_application', { reason: 'update_installation_completed' })
    let notice
    try {
      // without a host window (a plain browser) there is nothing to restart
      if (!this.currentWindow()) throw new Error('宿主窗口不可用')
      notice = this.notify.info({ title: '正在重启应用', message: '应用程序将在3秒后关闭并重启以完成更新安装...', duration: 0 })
    } catch (error) {
      console.error(`${TAG} 无法开始重启:`, failureText(error))
      this.message.error('无法自动重启，请手动重启应用程序以使用新版本')
      return false
    }
    await pause(RESTART_DELAY_MS)
    try {
      await this.api.restartApplication()
      return true
    } catch (error) {
      const text = failureText(error)
      console.error(`${TAG} 重启失败:`, text)
      notice?.close?.()
      await this.writeLog('restart_application_error', { error: text })
      await this.messageBox
        .alert(`无法自动重启应用程序: ${text}\n\n新版本未能启用，当前程序将继续运行。`, '重启失败', { type: 'error', confirmButtonText: '我知道了' })
        .catch(() => {})
      return false
    }
  }

  // The periodic check: one schedule whoever starts it. Asking again for the
  // schedule that runs changes nothing, so each interval sees one check.
  startAutoCheck() {
    this.autoCheckWanted = true
    this.scheduleAutoCheck()
  }

  scheduleAutoCheck() {
    const every = this.config.enabled && this.config.checkInterval > 0 ? this.config.checkInterval * 60 * 1000 : 0
    if (every && every === this.checkEveryMs) return
    this.clearAutoCheck()
    if (!every) {
      console.log(`${TAG} 自动检查已禁用`)
      return
    }
    this.checkEveryMs = every
    this.checkTimer = setInterval(() => this.checkForUpdate(false), every)
    this.firstCheckTimer = setTimeout(() => {
      this.firstCheckTimer = null
      this.checkForUpdate(false)
    }, FIRST_CHECK_DELAY_MS)
  }

  clearAutoCheck() {
    clearInterval(this.checkTimer)
    clearTimeout(this.firstCheckTimer)
    this.checkTimer = this.firstCheckTimer = null
    this.checkEveryMs = 0
  }

  stopAutoCheck() {
    this.autoCheckWanted = false
    this.clearAutoCheck()
  }

  formatFileSize(bytes) {
    return formatFileSize(bytes)
  }

  destroy() {
    this.stopAutoCheck()
    this.cancelDownload()
    console.log(`${TAG} 服务已销毁`)
  }
}

export const autoUpdateService = new AutoUpdateService()
export default autoUpdateService
