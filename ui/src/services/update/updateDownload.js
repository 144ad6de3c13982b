// The update's download: a fresh private folder per archive, progress from
// the native side's events, and the last verified archive kept installable.
import { pause } from '@/utils/pause.js'
import { ARCHIVE_NAME, TAG, failureText } from './updateCommon.js'

export const emptyProgress = () => ({ downloaded: 0, total: 0, percentage: 0, speed: 0, status: 'pending' })

export const downloadMethods = {
  resetProgress() {
    Object.assign(this.downloadProgress, emptyProgress())
    delete this.downloadProgress.error
  },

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
  },

  // The newer archive replaces the kept one, whose folder goes unless an
  // install of it is under way (that install removes it when it ends).
  async keepVerifiedDownload(archivePath, folder) {
    const replaced = this.downloadedFolder
    const replacedArchive = this.downloadedFilePath
    Object.assign(this, { downloadedFilePath: archivePath, downloadedFolder: folder, installedAwaitingRestart: false })
    this.hasDownloadedUpdate.value = true
    if (replaced && replacedArchive !== this.installingArchive) await this.cleanup([replaced])
  },

  // The archive is gone once an install of it ends, installed or refused.
  forgetDownload(archivePath) {
    if (this.downloadedFilePath !== archivePath) return
    Object.assign(this, { downloadedFilePath: null, downloadedFolder: null })
    this.hasDownloadedUpdate.value = false
  },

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
  },

  // A cancelled download is over for the page: its later events and its
  // result are ignored, and the partial archive is removed when it ends.
  cancelDownload() {
    if (!this.downloadController) return
    this.downloadController.abort()
    this.downloadController = null
    this.downloadProgress.status = 'cancelled'
    console.log(`${TAG} 下载已取消`)
  },

  async cleanup(tempFiles) {
    try {
      await this.api.cleanupUpdateFiles(tempFiles)
    } catch (error) {
      console.error(`${TAG} 清理临时文件失败:`, failureText(error))
    }
  }
}
