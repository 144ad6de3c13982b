// How the image-cache manager shows the cache against its limits.
export const MAX_CACHE_MB = 100
export const MAX_CACHE_ITEMS = 1000
const URL_LIMIT = 50

export const storagePercent = (stats) => Math.min(100, Number.parseFloat(stats?.totalSizeMB) || 0)
export const countPercent = (stats) => Math.min(100, ((stats?.totalItems ?? 0) / MAX_CACHE_ITEMS) * 100)

export function barColour(percent) {
  if (percent < 50) return '#67c23a'
  if (percent < 80) return '#e6a23c'
  return '#f56c6c'
}

export function formatSize(bytes) {
  if (bytes < 1024) return `${bytes} B`
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`
  return `${(bytes / 1048576).toFixed(1)} MB`
}

export const formatTime = (time) => (time ? new Date(time).toLocaleString('zh-CN') : '-')

export const shortUrl = (url = '') => (url.length > URL_LIMIT ? `${url.slice(0, 47)}...` : url)

export const thumbnailOf = (entry) => `data:${entry.mimeType || 'image/jpeg'};base64,${entry.data}`

const accessedOf = (entry) => new Date(entry.accessed_at ?? 0).getTime() || 0
export const byLastAccess = (entries) => [...entries].sort((a, b) => accessedOf(b) - accessedOf(a))
