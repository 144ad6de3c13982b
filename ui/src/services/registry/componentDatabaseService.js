// The local database of user-made components, kept as one list under one key
// of the key-value store; it also holds the export's image cache, one record
// per image in a store of its own.
import { saveDownload } from '@/services/host/downloads'
import { v4 as uuidv4 } from 'uuid'
import { indexedDBStorage } from '@/services/project/indexedDBStorage'
import { imageCacheStore } from '@/services/account/imageCacheStore'
import { evaluateConfigText } from '@/utils/evaluateSource'
import { libraryTagClaimedBy, libraryTagTakenMessage } from '@/utils/libraryTags.js'

const TAG = '[ComponentDatabaseService]'
const COMPONENTS_KEY = 'customComponents'
const LEGACY_COMPONENTS_KEY = 'orvane-custom-components'
// where earlier versions kept the whole image cache as one JSON array
const LEGACY_IMAGE_CACHE_KEY = 'orvane-image-cache'

export const MAX_CACHE_SIZE = 104857600
export const MAX_CACHE_ITEMS = 1000
// a clean-up stops at 80 % of both limits
const CLEANUP_TARGET_SIZE = 83886080
const CLEANUP_TARGET_ITEMS = 800

// Exactly these fields are stored, in this order.
export function normalizeComponentRecord(record, now = Date.now()) {
  return {
    id: record.id,
    name: record.name || '未命名组件',
    type: record.type || 'custom',
    category: record.category || '自定义组件',
    unique_id: record.unique_id || undefined,
    version: record.version || '1.0.0',
    index_vue: record.index_vue || '',
    editor_vue: record.editor_vue || '',
    config_js: record.config_js || '',
    readme_md: record.readme_md || '',
    icon_data: record.icon_data || undefined,
    created_at: record.created_at || now,
    updated_at: now
  }
}

// A configuration text that does not read names no tag; the compiler says
// what is wrong with it when the component is used.
function readableConfig(text) {
  try {
    return evaluateConfigText(text)
  } catch {
    return null
  }
}

function pickFile(accept) {
  return new Promise((resolve) => {
    const input = document.createElement('input')
    input.type = 'file'
    input.accept = accept
    input.addEventListener('change', () => resolve(input.files?.[0] ?? null))
    input.addEventListener('cancel', () => resolve(null))
    input.click()
  })
}

export function normalizeImageCacheEntry(entry, now = Date.now()) {
  return {
    id: entry.id || uuidv4(),
    url: entry.url || '',
    filename: entry.filename || '',
    data: entry.data || '',
    size: entry.size || 0,
    mimeType: entry.mimeType || '',
    created_at: entry.created_at || now,
    accessed_at: entry.accessed_at || now
  }
}

export class ComponentDatabaseService {
  constructor(storage = indexedDBStorage, imageStore = imageCacheStore) {
    this.storage = storage
    this.imageStore = imageStore
    this.components = new Map()
    this.imageCache = new Map()
    this.imageOrder = new Map()
    this.nextImageOrder = 0
    this.imageCacheLoaded = false
    this.initialized = false
    this.loadError = null
    this.loading = null
    this.initialize()
  }

  // Only a load that went through counts: after a failure the next caller
  // loads again, and writes refuse to replace a list that was never read.
  initialize() {
    this.loading ??= this.load().finally(() => {
      this.loading = null
    })
    return this.loading
  }

  async load() {
    try {
      await this.loadComponents()
      this.initialized = true
      this.loadError = null
    } catch (error) {
      this.loadError = error
      console.error(`${TAG} 初始化失败:`, error)
    }
    if (!this.imageCacheLoaded) await this.loadImageCacheFromStorage()
  }

  async loadComponents() {
    try {
      const stored = await this.storage.getItem(COMPONENTS_KEY)
      if (Array.isArray(stored)) {
        this.components = new Map(stored.map((record) => [record.id, record]))
        console.log(`${TAG} 从持久化存储加载了 ${stored.length} 个组件`)
        return
      }
      const legacy = localStorage.getItem(LEGACY_COMPONENTS_KEY)
      if (legacy === null) return
      const records = JSON.parse(legacy)
      if (!Array.isArray(records)) return
      this.components = new Map(records.map((record) => [record.id, record]))
      await this.storage.setItem(COMPONENTS_KEY, records)
      localStorage.removeItem(LEGACY_COMPONENTS_KEY)
      console.log(`${TAG} 已从localStorage迁移 ${records.length} 个组件`)
    } catch (error) {
      console.error(`${TAG} 加载组件数据失败:`, error)
      throw error
    }
  }

  async ensureInitialized() {
    if (!this.initialized) await this.initialize()
  }

  async ensureLoadedForWrite() {
    await this.ensureInitialized()
    if (!this.initialized) throw this.loadError
  }

  async writeList() {
    try {
      await this.storage.setItem(COMPONENTS_KEY, [...this.components.values()])
    } catch (error) {
      console.error(`${TAG} 保存组件数据失败:`, error)
      throw error
    }
  }

  async getAllComponents() {
    await this.ensureInitialized()
    return [...this.components.values()]
  }

  async getComponent(id) {
    await this.ensureInitialized()
    return this.components.get(id) ?? null
  }

  // Every install, update and import ends here: a component that would take a
  // tag of the library is refused before anything is stored.
  async saveComponent(record) {
    const taken = libraryTagClaimedBy(readableConfig(record?.config_js))
    if (taken) throw new Error(libraryTagTakenMessage(taken))
    await this.ensureLoadedForWrite()
    const normalized = normalizeComponentRecord(record)
    this.components.set(normalized.id, normalized)
    await this.writeList()
    console.log(`${TAG} 保存组件成功: ${normalized.name}, unique_id: ${normalized.unique_id}`)
    return { id: normalized.id }
  }

  async deleteComponent(id) {
    await this.ensureLoadedForWrite()
    if (!this.components.has(id)) return { success: false }
    this.components.delete(id)
    await this.writeList()
    return { success: true }
  }

  // --- image cache -------------------------------------------------------

  enterImage(entry) {
    if (!this.imageOrder.has(entry.id)) this.imageOrder.set(entry.id, this.nextImageOrder++)
    this.imageCache.set(entry.id, entry)
  }

  // The stored images, then those an earlier version left in local storage,
  // which move over once they are stored here.
  async loadImageCacheFromStorage() {
    try {
      for (const entry of await this.imageStore.loadAll()) this.enterImage(entry)
    } catch (error) {
      console.error('加载图片缓存失败:', error)
    }
    this.imageCacheLoaded = true
    const legacy = localStorage.getItem(LEGACY_IMAGE_CACHE_KEY)
    if (legacy === null) return
    let entries
    try {
      entries = JSON.parse(legacy)
      if (!Array.isArray(entries)) throw new Error('not a list')
    } catch (error) {
      console.error('加载图片缓存失败:', error)
      localStorage.removeItem(LEGACY_IMAGE_CACHE_KEY)
      return
    }
    const moved = entries
      .filter((entry) => entry && typeof entry === 'object' && !this.imageCache.has(entry.id))
      .map((entry) => normalizeImageCacheEntry(entry))
    for (const entry of moved) this.enterImage(entry)
    if (await this.writeImages(moved)) {
      localStorage.removeItem(LEGACY_IMAGE_CACHE_KEY)
      console.log(`${TAG} 已从localStorage迁移 ${moved.length} 个图片缓存`)
    }
  }

  async ensureImageCacheLoaded() {
    if (!this.imageCacheLoaded) await this.initialize()
  }

  // A failed write keeps the change in memory for this run.
  async writeImages(entries) {
    try {
      await this.imageStore.put(entries.map((entry) => ({ seq: this.imageOrder.get(entry.id), entry })))
      return true
    } catch (error) {
      console.error('保存图片缓存失败:', error)
      return false
    }
  }

  async forgetImages(ids) {
    try {
      await this.imageStore.delete(ids)
    } catch (error) {
      console.error('保存图片缓存失败:', error)
    }
  }

  async saveImageCacheToStorage() {
    await this.ensureImageCacheLoaded()
    return this.writeImages([...this.imageCache.values()])
  }

  async getImageCache(id) {
    await this.ensureImageCacheLoaded()
    return this.imageCache.get(id) ?? null
  }

  async saveImageCache({ url, filename, data, size, mimeType, id, created_at } = {}) {
    await this.ensureImageCacheLoaded()
    const now = Date.now()
    const entry = normalizeImageCacheEntry({ id, url, filename, data, size, mimeType, created_at, accessed_at: now }, now)
    this.enterImage(entry)
    await this.writeImages([entry])
    return { id: entry.id }
  }

  async deleteImageCache(id) {
    await this.ensureImageCacheLoaded()
    if (!this.imageCache.has(id)) return { success: false }
    this.imageCache.delete(id)
    this.imageOrder.delete(id)
    await this.forgetImages([id])
    return { success: true }
  }

  async findImageCacheByUrl(url) {
    await this.ensureImageCacheLoaded()
    for (const entry of this.imageCache.values()) {
      if (entry.url !== url) continue
      entry.accessed_at = Date.now()
      await this.writeImages([entry])
      return entry
    }
    return null
  }

  async getAllImageCaches() {
    await this.ensureImageCacheLoaded()
    return [...this.imageCache.values()]
  }

  async getImageCacheStats() {
    await this.ensureImageCacheLoaded()
    const entries = [...this.imageCache.values()]
    if (entries.length === 0) return { totalItems: 0, totalSize: 0 }
    const byAge = [...entries].sort((a, b) => a.created_at - b.created_at)
    return {
      totalItems: entries.length,
      totalSize: entries.reduce((sum, entry) => sum + (entry.size || 0), 0),
      oldestItem: byAge[0],
      newestItem: byAge.at(-1)
    }
  }

  // Least recently used first, down to 80 % of both limits.
  async cleanupImageCache() {
    const { totalItems, totalSize } = await this.getImageCacheStats()
    const removed = []
    if (totalSize > MAX_CACHE_SIZE || totalItems > MAX_CACHE_ITEMS) {
      let size = totalSize
      let count = totalItems
      const byUse = [...this.imageCache.values()].sort((a, b) => a.accessed_at - b.accessed_at)
      for (const entry of byUse) {
        if (size <= CLEANUP_TARGET_SIZE && count <= CLEANUP_TARGET_ITEMS) break
        this.imageCache.delete(entry.id)
        this.imageOrder.delete(entry.id)
        size -= entry.size || 0
        count -= 1
        removed.push(entry.id)
      }
    }
    if (removed.length > 0) {
      await this.forgetImages(removed)
      console.log(`${TAG} 清理了 ${removed.length} 个图片缓存`)
    }
    return { cleaned: removed.length, remainingItems: this.imageCache.size }
  }

  async clearAllImageCache() {
    await this.ensureImageCacheLoaded()
    const cleared = this.imageCache.size
    this.imageCache.clear()
    this.imageOrder.clear()
    try {
      await this.imageStore.clear()
    } catch (error) {
      console.error('保存图片缓存失败:', error)
    }
    return { success: true, cleared }
  }

  async exportComponent(id) {
    const record = await this.getComponent(id)
    if (!record) throw new Error('组件不存在')
    const name = `${record.name}-${record.id}.ovcomp.json`
    const { path } = await saveDownload(new Blob([JSON.stringify(record, null, 2)], { type: 'application/json' }), name)
    return { success: true, path: path ?? name }
  }

  async importComponent(chooseFile = () => pickFile('.json,.ovcomp.json')) {
    const file = await chooseFile()
    if (!file) return { success: false }
    let text
    try {
      text = await file.text()
    } catch (error) {
      console.error('读取文件失败:', error)
      throw error
    }
    let record
    try {
      record = JSON.parse(text)
    } catch (error) {
      console.error('解析组件文件失败:', error)
      throw error
    }
    const { id } = await this.saveComponent({ ...record, id: uuidv4() })
    return { success: true, id }
  }
}

export const componentDatabaseService = new ComponentDatabaseService()
export default componentDatabaseService
