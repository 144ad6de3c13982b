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
import { TAG, failureText } from './updateCommon.js'
import { downloadMethods, emptyProgress } from './updateDownload.js'
import { installMethods } from './updateInstall.js'

const CONFIG_KEY = 'updateConfig'
const CLIENT_ID_KEY = 'clientId'
const LEGACY_CLIENT_ID_KEY = 'orvane_clientId'
const FIRST_CHECK_DELAY_MS = 5000
const SIZE_UNITS = ['Bytes', 'KB', 'MB', 'GB', 'TB']
// The native side names the machine as the system does; the update service
// and the settings know these two by other names.
const ARCHITECTURE_OF_MACHINE = { x86_64: 'x64', aarch64: 'arm64' }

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

// The download and the install with its restart are told in files of their own.
Object.assign(AutoUpdateService.prototype, downloadMethods, installMethods)

export const autoUpdateService = new AutoUpdateService()
export default autoUpdateService
