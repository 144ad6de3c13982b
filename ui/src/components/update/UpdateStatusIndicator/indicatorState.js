// What the update indicator shows and does, by priority.
import { formatProgress } from '@/composables/useAutoUpdate.js'

// "up-to-date" only after a check said so; a failed check shows until one succeeds.
export function indicatorState({ checking, hasUpdate, progress, info, failure }) {
  if (checking) return 'checking'
  if (hasUpdate) return 'has-update'
  if (progress.status === 'downloading') return 'downloading'
  if (failure) return 'check-failed'
  return info ? 'up-to-date' : 'unchecked'
}

export function indicatorText({ checking, hasUpdate, progress, info, failure }, compact) {
  const version = info?.latest_version?.version_number ?? ''
  switch (progress.status) {
    case 'downloading': return compact ? `下载更新 ${progress.percentage}%` : `下载更新 ${version} ${formatProgress(progress)}`
    case 'completed': return compact ? '下载完成' : `下载完成 ${version}`
    case 'error': return compact ? '下载失败' : '下载失败，点击重试'
  }
  if (checking) return compact ? '检查中' : '正在检查更新...'
  if (hasUpdate) return compact ? '有更新' : `新版本 ${version}`
  if (failure) return compact ? '检查失败' : '检查更新失败'
  if (!info) return compact ? '未检查' : '尚未检查更新'
  return compact ? '最新' : '已是最新版本'
}

export function indicatorTooltip({ checking, hasUpdate, progress, info, failure }) {
  switch (progress.status) {
    case 'downloading': return `正在下载更新，进度: ${formatProgress(progress)}\n点击取消下载`
    case 'completed': return '更新下载完成\n点击安装更新'
    case 'error': return `下载失败: ${progress.error}\n点击重试下载`
  }
  if (checking) return '正在检查更新，请稍候...'
  const latest = info?.latest_version
  if (hasUpdate && latest) return `发现新版本 ${latest.version_number}: ${latest.version_name}\n点击查看详情`
  if (failure) return `检查更新失败: ${failure}\n点击重新检查\n右键打开设置`
  if (!info) return '尚未检查更新\n点击检查更新\n右键打开设置'
  return '当前已是最新版本\n点击检查更新\n右键打开设置'
}

// 'cancel', 'install', 'retry', 'details' or 'check'.
export function clickAction({ checking, hasUpdate, progress }) {
  if (progress.status === 'downloading') return 'cancel'
  if (progress.status === 'completed') return 'install'
  if (progress.status === 'error') return 'retry'
  if (hasUpdate) return 'details'
  return checking ? null : 'check'
}
