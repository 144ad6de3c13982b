// One reactive view of the shared update service for every screen, with the
// texts the screens show. The editor shell runs the periodic check: a screen
// that shows the state starts none of its own.
import { readonly } from 'vue'
import { autoUpdateService, formatFileSize } from '@/services/update/AutoUpdateService.js'

const SPEED_UNITS = ['B/s', 'KB/s', 'MB/s', 'GB/s']

export function formatSpeed(bytesPerSecond) {
  if (!bytesPerSecond) return '0 B/s'
  const i = Math.min(SPEED_UNITS.length - 1, Math.floor(Math.log(bytesPerSecond) / Math.log(1024)))
  return `${Number.parseFloat((bytesPerSecond / 1024 ** i).toFixed(1))} ${SPEED_UNITS[i]}`
}

export function formatProgress(progress) {
  switch (progress?.status) {
    case 'pending': return '准备中...'
    case 'downloading': return `${progress.percentage}% (${formatSpeed(progress.speed)})`
    case 'completed': return '下载完成'
    case 'error': return `错误: ${progress.error}`
    case 'cancelled': return '已取消'
    default: return ''
  }
}

// "Up to date" only once a check said so, and not after a later one failed.
export function updateStatus({ checking, hasUpdate, info, failure }) {
  if (checking) return '正在检查更新...'
  if (hasUpdate && info?.latest_version) return `发现新版本: ${info.latest_version.version_number}`
  if (failure) return `检查更新失败: ${failure}`
  return info ? '当前已是最新版本' : '尚未检查更新'
}

export function updateStatusType({ checking, hasUpdate, info, failure }) {
  if (checking) return 'info'
  if (hasUpdate) return info?.latest_version?.is_forced ? 'danger' : 'warning'
  if (failure) return 'error'
  return info ? 'success' : 'info'
}

export function useAutoUpdate(service = autoUpdateService) {
  const state = () => ({
    checking: service.isChecking.value, hasUpdate: service.hasUpdate.value, info: service.updateInfo.value, failure: service.checkFailure.value
  })
  return {
    updateInfo: readonly(service.updateInfo),
    isChecking: readonly(service.isChecking),
    checkFailure: readonly(service.checkFailure),
    downloadProgress: readonly(service.downloadProgress),
    hasUpdate: readonly(service.hasUpdate),
    isUpdateAvailable: readonly(service.isUpdateAvailable),
    showDialogTrigger: readonly(service.showDialogTrigger),
    hasDownloadedUpdate: readonly(service.hasDownloadedUpdate),
    config: readonly(service.config),
    checkUpdate: (showNotification = true) => service.checkForUpdate(showNotification),
    showUpdateDialog: (info) => service.showUpdateDialog(info),
    downloadUpdate: (url, hash) => service.downloadUpdate(url, hash),
    performUpdateInstall: () => service.performUpdateInstall(),
    cancelDownload: () => service.cancelDownload(),
    getConfig: () => service.getConfig(),
    updateConfig: (changes) => service.updateConfig(changes),
    startAutoCheck: () => service.startAutoCheck(),
    stopAutoCheck: () => service.stopAutoCheck(),
    formatProgress,
    formatSpeed,
    formatFileSize,
    getUpdateStatus: () => updateStatus(state()),
    getUpdateStatusType: () => updateStatusType(state())
  }
}
