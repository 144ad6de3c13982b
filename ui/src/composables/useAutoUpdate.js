// One reactive view of the shared update service for every screen, with the
// texts the screens show. Mounting restarts the periodic check; unmounting
// stops nothing, since the service is shared.
import { onMounted, readonly } from 'vue'
import { autoUpdateService, formatFileSize } from '@/services/AutoUpdateService.js'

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

export function updateStatus({ checking, hasUpdate, info }) {
  if (checking) return '正在检查更新...'
  if (hasUpdate && info?.latest_version) return `发现新版本: ${info.latest_version.version_number}`
  return '当前已是最新版本'
}

export function updateStatusType({ checking, hasUpdate, info }) {
  if (checking) return 'info'
  if (hasUpdate) return info?.latest_version?.is_forced ? 'danger' : 'warning'
  return 'success'
}

export function useAutoUpdate(service = autoUpdateService) {
  const state = () => ({ checking: service.isChecking.value, hasUpdate: service.hasUpdate.value, info: service.updateInfo.value })
  onMounted(() => service.startAutoCheck())
  return {
    updateInfo: readonly(service.updateInfo),
    isChecking: readonly(service.isChecking),
    downloadProgress: readonly(service.downloadProgress),
    hasUpdate: readonly(service.hasUpdate),
    isUpdateAvailable: readonly(service.isUpdateAvailable),
    showDialogTrigger: readonly(service.showDialogTrigger),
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
