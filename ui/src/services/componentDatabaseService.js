// The local database of user-made components, kept as one list under one key
// of the key-value store; it also holds the export's image cache in memory.
import { saveAs } from 'file-saver'
import { v4 as uuidv4 } from 'uuid'
import { indexedDBStorage } from '@/services/indexedDBStorage'

const TAG = '[ComponentDatabaseService]'
const COMPONENTS_KEY = 'customComponents'
const LEGACY_COMPONENTS_KEY = 'orvane-custom-components'
const IMAGE_CACHE_KEY = 'orvane-image-cache'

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

export class ComponentDatabaseService {
  constructor(storage = indexedDBStorage) {
    this.storage = storage
    this.components = new Map()
    this.imageCache = []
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
      this.loadImageCache()
      this.initialized = true
      this.loadError = null
    } catch (error) {
      this.loadError = error
      console.error(`${TAG} 初始化失败:`, error)
    }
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

  loadImageCache() {
    try {
      const entries = JSON.parse(localStorage.getItem(IMAGE_CACHE_KEY) ?? '[]')
      this.imageCache = Array.isArray(entries) ? entries : []
    } catch (error) {
      console.error('加载图片缓存失败:', error)
      this.imageCache = []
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

  async saveComponent(record) {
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

  async exportComponent(id) {
    const record = await this.getComponent(id)
    if (!record) throw new Error('组件不存在')
    const name = `${record.name}-${record.id}.ovcomp.json`
    saveAs(new Blob([JSON.stringify(record, null, 2)], { type: 'application/json' }), name)
    return { success: true, path: name }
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
