import { describe, it, expect, beforeEach, afterAll, vi } from 'vitest'
import 'fake-indexeddb/auto'
import { IDBFactory } from 'fake-indexeddb'

vi.mock('file-saver', () => ({ saveAs: vi.fn() }))
const { saveAs } = await import('file-saver')
const { IndexedDBStorageService, createComponentStorage, CREDENTIAL_KEYS } = await import('@/services/project/indexedDBStorage')
const { ComponentDatabaseService, componentDatabaseService } = await import('@/services/registry/componentDatabaseService')
const { ImageCacheStore } = await import('@/services/account/imageCacheStore')

// The module's own instance loads on import; its logs must land before the
// file's environment closes.
afterAll(() => componentDatabaseService.initialize())

let storage

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory()
  localStorage.clear()
  storage = new IndexedDBStorageService()
  vi.clearAllMocks()
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

async function rawRecords() {
  await storage.init()
  return new Promise((resolve) => {
    const req = storage.db.transaction('storage').objectStore('storage').getAll()
    req.onsuccess = () => resolve(req.result)
  })
}

describe('indexedDBStorage', () => {
  it('stores one record per key with the newer timestamp', async () => {
    expect(await storage.getItem('never')).toBeNull()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(1000)
    await storage.setItem('k', { a: 1 })
    vi.setSystemTime(2000)
    await storage.setItem('k', [2])
    vi.useRealTimers()
    expect(await rawRecords()).toEqual([{ key: 'k', value: [2], timestamp: 2000, version: '1.0.0' }])
    expect(await storage.getItem('k')).toEqual([2])
    await storage.removeItem('k')
    expect(await storage.getAllKeys()).toEqual([])
  })

  it('counts its records', async () => {
    await storage.setItem('a', 1)
    await storage.setItem('b', 'two')
    const stats = await storage.getStats()
    expect(stats.totalItems).toBe(2)
    expect(stats.totalSize).toBe(JSON.stringify(await rawRecords()).length)
    expect(stats.dbSizeBytes).toBe(stats.totalSize)
  })

  it('exports and imports everything but the login', async () => {
    await storage.setItem('appTheme', 'dark')
    await storage.setItem('access_token', 'secret-a')
    await storage.setItem('user_info', { name: 'u' })
    const exported = JSON.parse(await storage.exportData())
    expect(Object.keys(exported)).toEqual(['export_time', 'version', 'data'])
    expect(exported.data.map((r) => r.key)).toEqual(['appTheme'])

    await storage.setItem('leftPanelWidth', 300)
    const incoming = {
      data: [
        { key: 'appTheme', value: 'light', timestamp: 1, version: '1.0.0' },
        { key: 'refresh_token', value: 'planted', timestamp: 1, version: '1.0.0' }
      ]
    }
    await storage.importData(JSON.stringify(incoming))
    expect((await storage.getAllKeys()).sort()).toEqual(['access_token', 'appTheme', 'user_info'])
    expect(await storage.getItem('appTheme')).toBe('light')
    expect(await storage.getItem('access_token')).toBe('secret-a')
    expect(await storage.getItem('refresh_token')).toBeNull()
  })

  it.each([
    ['text without a data array', '{"records": []}', 'Invalid import data format'],
    ['text that is not JSON', '{', 'Import failed: '],
    ['a record without a key', '{"data": [{"key": "x", "value": 1}, {"value": 2}]}', 'Import failed: ']
  ])('a bad import (%s) rejects and changes nothing', async (_, text, message) => {
    await storage.setItem('appTheme', 'dark')
    const before = await rawRecords()
    const failure = await storage.importData(text).catch((e) => e)
    expect(failure.message).toMatch(/^Import failed: /)
    expect(failure.message).toContain(message)
    expect(await rawRecords()).toEqual(before)
  })

  it('moves the old database text over on request, keeping the old key', async () => {
    expect(await storage.migrateFromLocalStorage()).toBe(false)
    localStorage.setItem('orvane.db_data', 'blob')
    expect(await storage.migrateFromLocalStorage()).toBe(true)
    expect(await storage.getItem('sqlite_database')).toBe('blob')
    expect(await storage.getItem('migration_complete')).toMatchObject({ from: 'localStorage', version: '1.0.0' })
    expect(localStorage.getItem('orvane.db_data')).toBe('blob')
  })

  it('rejects with its own texts when the database cannot open', async () => {
    const broken = new IndexedDBStorageService()
    globalThis.indexedDB = { open: () => { const r = {}; setTimeout(() => r.onerror?.()); return r } }
    await expect(broken.init()).rejects.toThrow('Failed to open IndexedDB')
    await expect(broken.getItem('k')).rejects.toThrow('Failed to get item: k')
    await expect(broken.setItem('k', 1)).rejects.toThrow('Failed to store item: k')
    await expect(broken.exportData()).rejects.toThrow('Failed to export data')
  })
})

describe('component storage', () => {
  it('keeps user-made components to their own keys', async () => {
    await storage.setItem('appTheme', 'dark')
    const own = createComponentStorage(storage)
    await own.setItem('score', 3)
    expect(await own.getItem('score')).toBe(3)
    expect(await own.getItem('appTheme')).toBeNull()
    expect(await own.getAllKeys()).toEqual(['score'])
    await own.clear()
    expect(await storage.getAllKeys()).toEqual(['appTheme'])
  })

  it.each(CREDENTIAL_KEYS)('refuses %s', async (key) => {
    await storage.setItem(key, 'secret')
    const own = createComponentStorage(storage)
    await expect(own.getItem(key)).rejects.toThrow(key)
    await expect(own.setItem(key, 'x')).rejects.toThrow(key)
    await expect(own.removeItem(key)).rejects.toThrow(key)
    expect(await storage.getItem(key)).toBe('secret')
  })
})

describe('componentDatabaseService', () => {
  const open = async () => {
    const db = new ComponentDatabaseService(storage, new ImageCacheStore())
    await db.ensureInitialized()
    return db
  }

  it('normalises a record to exactly its fields', async () => {
    const db = await open()
    await db.saveComponent({ id: 'a', extra: 'dropped', unique_id: '' })
    const record = await db.getComponent('a')
    expect(Object.keys(record)).toEqual([
      'id', 'name', 'type', 'category', 'unique_id', 'version', 'index_vue', 'editor_vue', 'config_js',
      'readme_md', 'icon_data', 'created_at', 'updated_at'
    ])
    expect(record).toMatchObject({
      name: '未命名组件', type: 'custom', category: '自定义组件', version: '1.0.0',
      index_vue: '', editor_vue: '', config_js: '', readme_md: '', unique_id: undefined, icon_data: undefined
    })
    expect(await storage.getItem('customComponents')).toHaveLength(1)
  })

  it('keeps a given creation time and renews the update time', async () => {
    const db = await open()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(5000)
    await db.saveComponent({ id: 'a', name: 'A', created_at: 10, updated_at: 20 })
    vi.useRealTimers()
    expect(await db.getComponent('a')).toMatchObject({ created_at: 10, updated_at: 5000 })
  })

  it('loads what an earlier page stored, in order', async () => {
    await storage.setItem('customComponents', [{ id: 'b', name: 'B' }, { id: 'a', name: 'A' }])
    const db = await open()
    expect((await db.getAllComponents()).map((r) => r.id)).toEqual(['b', 'a'])
  })

  it('moves components from local storage on first start', async () => {
    localStorage.setItem('orvane-custom-components', JSON.stringify([{ id: 'old', name: 'Old' }]))
    const db = await open()
    expect((await db.getAllComponents()).map((r) => r.name)).toEqual(['Old'])
    expect(await storage.getItem('customComponents')).toEqual([{ id: 'old', name: 'Old' }])
    expect(localStorage.getItem('orvane-custom-components')).toBeNull()
  })

  it('deletes known records only', async () => {
    const db = await open()
    await db.saveComponent({ id: 'a' })
    expect(await db.deleteComponent('nope')).toEqual({ success: false })
    expect(await db.deleteComponent('a')).toEqual({ success: true })
    expect(await storage.getItem('customComponents')).toEqual([])
  })

  it('a failed first load does not let a save replace the stored list', async () => {
    await storage.setItem('customComponents', [{ id: 'kept', name: 'Kept' }])
    const getItem = vi.spyOn(storage, 'getItem').mockRejectedValueOnce(new Error('Failed to get item: customComponents'))
    const db = new ComponentDatabaseService(storage)
    await db.initialize()
    expect(db.initialized).toBe(false)
    getItem.mockRejectedValueOnce(new Error('Failed to get item: customComponents'))
    await expect(db.saveComponent({ id: 'new' })).rejects.toThrow('Failed to get item')
    expect(await storage.getItem('customComponents')).toEqual([{ id: 'kept', name: 'Kept' }])
    await db.saveComponent({ id: 'new' })
    expect((await storage.getItem('customComponents')).map((r) => r.id)).toEqual(['kept', 'new'])
  })

  it('exports a record as a download and refuses an unknown one', async () => {
    const db = await open()
    await db.saveComponent({ id: 'a', name: 'Btn' })
    expect(await db.exportComponent('a')).toEqual({ success: true, path: 'Btn-a.ovcomp.json' })
    const [blob, name] = saveAs.mock.calls[0]
    expect(name).toBe('Btn-a.ovcomp.json')
    expect(blob.type).toBe('application/json')
    expect(JSON.parse(await blob.text()).name).toBe('Btn')
    await expect(db.exportComponent('zz')).rejects.toThrow('组件不存在')
  })

  it('imports a file under a new id, and a cancel imports nothing', async () => {
    const db = await open()
    expect(await db.importComponent(async () => null)).toEqual({ success: false })
    const file = new File([JSON.stringify({ id: 'a', name: 'Imported' })], 'x.ovcomp.json')
    const { success, id } = await db.importComponent(async () => file)
    expect(success).toBe(true)
    expect(id).toMatch(/^[0-9a-f-]{36}$/)
    expect((await db.getComponent(id)).name).toBe('Imported')
    await expect(db.importComponent(async () => new File(['{'], 'bad.json'))).rejects.toThrow()
  })

  // An install, an update and an import all store through saveComponent.
  it.each([
    ["export default { component: 'ov-button', text: 'x' }", 'ov-button'],
    ["export default { component: 'button' }", 'button'],
    ["export default { component: 'ov-mine', style: 'buttonstyle' }", 'buttonstyle']
  ])('refuses a component whose configuration %j takes the library tag %s, and stores nothing', async (config_js, tag) => {
    const db = await open()
    const message = `组件名称 "${tag}" 已被组件库中的组件使用`
    await expect(db.saveComponent({ id: 'a', config_js })).rejects.toThrow(message)
    const file = new File([JSON.stringify({ name: 'Imported', config_js })], 'x.ovcomp.json')
    await expect(db.importComponent(async () => file)).rejects.toThrow(message)
    expect(await db.getAllComponents()).toEqual([])
    await db.saveComponent({ id: 'own', config_js: "export default { component: 'ov-button-plus' }" })
    await db.saveComponent({ id: 'unreadable', config_js: 'export default { component: ' })
    expect((await db.getAllComponents()).map((r) => r.id)).toEqual(['own', 'unreadable'])
  })

  it('loads the image cache after the components', async () => {
    localStorage.setItem('orvane-image-cache', JSON.stringify([{ url: 'u', filename: 'f' }]))
    expect((await (await open()).getAllImageCaches()).map((e) => [e.url, e.filename])).toEqual([['u', 'f']])
    localStorage.setItem('orvane-image-cache', '{')
    globalThis.indexedDB = new IDBFactory()
    expect(await (await open()).getAllImageCaches()).toEqual([])
    expect(console.error).toHaveBeenCalledWith('加载图片缓存失败:', expect.anything())
  })
})
