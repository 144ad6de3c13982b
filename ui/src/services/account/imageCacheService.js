// Network images of a design, fetched once and kept for later exports, so an
// exported project works offline with its pictures packed beside its pages.
import componentDatabaseService from '@/services/registry/componentDatabaseService'
import { envManager } from '@/utils/envManager.js'

const TAG = '[ImageCacheService]'
const IMAGE_EXTENSIONS = 'jpg|jpeg|png|gif|webp|svg|bmp|ico'
const NETWORK_IMAGE = new RegExp(`^https?://.*\\.(${IMAGE_EXTENSIONS})(\\?.*)?$`)
const PATH_EXTENSION = new RegExp(`\\.(${IMAGE_EXTENSIONS})$`, 'i')
export const LOCAL_IMAGE_DIR = './src/assets/images/'
const BASE64_SLICE = 8192

export function bytesToBase64(bytes) {
  let binary = ''
  for (let start = 0; start < bytes.length; start += BASE64_SLICE) {
    binary += String.fromCharCode.apply(null, bytes.subarray(start, start + BASE64_SLICE))
  }
  return btoa(binary)
}

export class ImageCacheService {
  constructor({ database = componentDatabaseService, fetcher = (...args) => fetch(...args), relayPrefixes = [] } = {}) {
    this.database = database
    this.fetch = fetcher
    this.relayPrefixes = relayPrefixes
    this.downloadQueue = new Map()
    this.initialized = false
  }

  async initialize() {
    if (this.initialized) return
    try {
      await this.cleanupCache()
      this.initialized = true
      console.log(`${TAG} 服务初始化完成`)
    } catch (error) {
      console.error(`${TAG} 初始化失败:`, error)
    }
  }

  isNetworkImage(url) {
    if (typeof url !== 'string' || !url.trim()) return false
    return NETWORK_IMAGE.test(url.toLowerCase())
  }

  generateSafeFilename(url, index = 1) {
    try {
      const path = new URL(url).pathname
      const extension = PATH_EXTENSION.exec(path)?.[0] ?? '.jpg'
      const last = path.split('/').pop() ?? ''
      const dot = last.lastIndexOf('.')
      let stem = (dot === -1 ? last : last.slice(0, dot)) || 'image'
      stem = stem.replace(/[^A-Za-z0-9_-]/g, '_').slice(0, 50)
      if (!stem || stem === '_') stem = `image_${index}`
      return stem + extension
    } catch (error) {
      console.error(`${TAG} 生成文件名失败:`, error)
      return `image_${index}.jpg`
    }
  }

  async getImageFromCache(url) {
    try {
      const entry = await this.database.findImageCacheByUrl(url)
      if (!entry?.data) return null
      console.log(`${TAG} 从缓存获取图片: ${url} -> ${entry.filename}`)
      return {
        success: true,
        cached: true,
        originalUrl: url,
        localPath: LOCAL_IMAGE_DIR + entry.filename,
        filename: entry.filename,
        data: entry.data,
        size: entry.size
      }
    } catch (error) {
      console.error(`${TAG} 从缓存获取图片失败:`, error)
      return null
    }
  }

  // Callers asking for the same address at once share one transfer.
  async downloadAndCacheImage(url, index = 1) {
    const pending = this.downloadQueue.get(url)
    if (pending) {
      console.log(`${TAG} 图片正在下载中: ${url}`)
      return pending
    }
    const download = this.download(url, index).catch((error) => {
      console.error(`${TAG} 下载图片失败: ${url}`, error)
      return { success: false, cached: false, originalUrl: url, error: error.message }
    })
    this.downloadQueue.set(url, download)
    try {
      return await download
    } finally {
      this.downloadQueue.delete(url)
    }
  }

  async fetchImage(address, mode, failure) {
    const response = await this.fetch(address, {
      mode,
      credentials: 'omit',
      headers: mode === 'no-cors' ? undefined : { Accept: 'image/*' }
    })
    if (mode !== 'no-cors' && !response.ok) throw new Error(failure(response))
    return response
  }

  async download(url, index) {
    console.log(`${TAG} 开始下载图片: ${url}`)
    let directFailure
    try {
      const response = await this.fetchImage(url, 'cors', (r) => `HTTP ${r.status}: ${r.statusText}`)
      return await this.keep(url, index, response)
    } catch (error) {
      directFailure = error.message
      console.warn(`${TAG} 直接下载失败 (${error.message})，尝试备用方案...`)
    }
    try {
      const response = await this.fetchImage(url, 'no-cors')
      if (response.type === 'opaque') {
        console.warn(`${TAG} no-cors模式下无法处理图片内容: ${url}`)
        throw new Error('no-cors模式无法读取图片数据')
      }
      return await this.keep(url, index, response)
    } catch (error) {
      console.warn(`${TAG} no-cors模式也失败: ${error.message}`)
    }
    try {
      return await this.throughRelays(url, index)
    } catch (error) {
      console.warn(`${TAG} 代理下载也失败: ${error.message}`)
      console.warn(`${TAG} 所有下载方案都失败，保留原始URL: ${url}`)
      return {
        success: false,
        cached: false,
        originalUrl: url,
        localPath: url,
        error: `下载失败: ${directFailure} (CORS限制)`
      }
    }
  }

  async throughRelays(url, index) {
    for (const prefix of this.relayPrefixes) {
      console.log(`${TAG} 尝试代理: ${prefix}`)
      try {
        const response = await this.fetchImage(prefix + encodeURIComponent(url), 'cors', (r) => `代理响应错误: ${r.status}`)
        return await this.keep(url, index, response)
      } catch (error) {
        console.warn(`${TAG} 代理 ${prefix} 失败: ${error.message}`)
      }
    }
    throw new Error('所有CORS代理都不可用')
  }

  async keep(url, index, response) {
    const bytes = new Uint8Array(await response.arrayBuffer())
    const data = bytesToBase64(bytes)
    const filename = this.generateSafeFilename(url, index)
    const size = bytes.length
    const mimeType = response.headers?.get('content-type') || 'image/jpeg'
    try {
      await this.database.saveImageCache({ url, filename, data, size, mimeType })
    } catch (error) {
      console.warn(`${TAG} 保存到缓存失败，但下载成功:`, error)
    }
    console.log(`${TAG} 图片下载并缓存成功: ${url} -> ${filename} (${size} bytes)`)
    return { success: true, cached: false, originalUrl: url, localPath: LOCAL_IMAGE_DIR + filename, filename, data, size }
  }

  async processImages(urls, onProgress = null) {
    if (!Array.isArray(urls) || urls.length === 0) {
      return { success: true, totalImages: 0, cachedCount: 0, downloadedCount: 0, images: [], mapping: {} }
    }
    const count = urls.length
    console.log(`${TAG} 开始处理 ${count} 张图片`)
    await this.initialize()
    const images = []
    const mapping = {}
    let cachedCount = 0
    let downloadedCount = 0
    for (const [position, url] of urls.entries()) {
      const i = position + 1
      onProgress?.(`正在处理图片 ${i}/${count}: ${String(url).slice(0, 50)}...`)
      let result
      try {
        result = await this.getImageFromCache(url)
        if (result) {
          cachedCount += 1
          console.log(`${TAG} 缓存命中: ${url}`)
        } else {
          result = await this.downloadAndCacheImage(url, i)
          if (result.success) downloadedCount += 1
        }
      } catch (error) {
        console.error(`${TAG} 处理图片失败: ${url}`, error)
        result = { success: false, cached: false, originalUrl: url, error: error.message }
      }
      images.push(result)
      if (result.success && result.localPath) mapping[url] = result.localPath
    }
    const successCount = images.filter((image) => image.success).length
    console.log(`${TAG} 图片处理完成: ${successCount}/${count} 成功 (缓存: ${cachedCount}, 下载: ${downloadedCount})`)
    return { success: true, totalImages: count, cachedCount, downloadedCount, successCount, images, mapping }
  }

  async guarded(failure, work) {
    try {
      return await work()
    } catch (error) {
      console.error(`${TAG} ${failure}`, error)
      throw error
    }
  }

  cleanupCache() {
    return this.guarded('清理缓存失败:', async () => {
      const result = await this.database.cleanupImageCache()
      if (result.cleaned > 0) console.log(`${TAG} 清理了 ${result.cleaned} 个过期缓存，剩余 ${result.remainingItems} 个`)
      return result
    })
  }

  getCacheStats() {
    return this.guarded('获取缓存统计失败:', async () => {
      const stats = await this.database.getImageCacheStats()
      return { ...stats, totalSizeMB: (stats.totalSize / 1048576).toFixed(2) }
    })
  }

  clearAllCache() {
    return this.guarded('清空缓存失败:', async () => {
      const result = await this.database.clearAllImageCache()
      console.log(`${TAG} 清空了所有缓存，共 ${result.cleared} 个图片`)
      return result
    })
  }

  getAllImageCaches() {
    return this.guarded('获取所有缓存失败:', () => this.database.getAllImageCaches())
  }

  deleteImageCache(id) {
    return this.guarded(`删除缓存失败: ${id}`, async () => {
      const result = await this.database.deleteImageCache(id)
      if (result.success) console.log(`${TAG} 删除缓存成功: ${id}`)
      return result
    })
  }
}

export const imageCacheService = new ImageCacheService({ relayPrefixes: envManager.getCacheConfig().imageRelays })
export default imageCacheService
