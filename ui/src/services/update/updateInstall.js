// The update's install beside the program and the restart that finishes it,
// each step written to the update log.
import { pause } from '@/utils/pause.js'
import { RESTART_DELAY_MS, TAG, failureText } from './updateCommon.js'

export const installMethods = {
  async writeLog(action, fields = {}) {
    const record = { timestamp: new Date().toISOString(), action, platform: navigator.userAgent, currentVersion: this.currentVersion, ...fields }
    try {
      await this.api.writeUpdateLog(JSON.stringify(record, null, 2))
    } catch (error) {
      console.error(`${TAG} 写入更新日志失败:`, failureText(error))
    }
  },

  // The kept archive is installed, also after a later download failed; an
  // update already installed, whose restart was put off or refused, is
  // finished by the restart alone: its archive is gone by then.
  async performUpdateInstall() {
    if (this.downloadedFilePath) return this.performUpdate(this.downloadedFilePath)
    if (this.installedAwaitingRestart) return this.restartApplication()
    throw new Error('没有可用的更新文件，请先下载更新')
  },

  async step(title, message, work) {
    const notice = this.notify.info({ title, message, duration: 0 })
    try {
      return await work()
    } finally {
      notice?.close?.()
    }
  },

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
  },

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
}
