// Asynchronous key-value store over one IndexedDB object store; the editor's
// preferences, the account and update services and the custom-component
// database keep their values here.
import { AUTH_KEYS } from '@/services/account/authKeys.js'

const DB_NAME = 'OrvaneDB'
const DB_VERSION = 1
const STORE_NAME = 'storage'
const RECORD_VERSION = '1.0.0'
const TAG = '[IndexedDBStorage]'

// The login lives under these keys; exports, imports and user-made
// components never see them.
export const CREDENTIAL_KEYS = AUTH_KEYS
const isCredentialKey = (key) => CREDENTIAL_KEYS.includes(key)

const LEGACY_DATABASE_KEY = 'orvane.db_data'

const requestResult = (request) =>
  new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error)
  })

const transactionDone = (tx) =>
  new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve()
    tx.onerror = () => reject(tx.error)
    tx.onabort = () => reject(tx.error ?? new Error('transaction aborted'))
  })

export class IndexedDBStorageService {
  constructor() {
    this.db = null
  }

  init() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(DB_NAME, DB_VERSION)
      request.onupgradeneeded = () => {
        const db = request.result
        if (!db.objectStoreNames.contains(STORE_NAME)) {
          const store = db.createObjectStore(STORE_NAME, { keyPath: 'key' })
          store.createIndex('timestamp', 'timestamp', { unique: false })
        }
      }
      request.onsuccess = () => {
        this.db = request.result
        console.log(`${TAG} 数据库初始化成功`)
        resolve(this.db)
      }
      request.onerror = () => {
        console.error(`${TAG} 初始化失败:`, request.error)
        reject(new Error('Failed to open IndexedDB'))
      }
    })
  }

  // Runs `work` against the object store and settles when the transaction
  // does. A failing `work` aborts the transaction, so nothing of it stays;
  // any failure becomes `failure`, with the cause kept.
  async withStore(mode, failure, work) {
    try {
      const db = this.db ?? (await this.init())
      const tx = db.transaction(STORE_NAME, mode)
      const done = transactionDone(tx)
      const abort = (error) => {
        try {
          tx.abort()
        } catch {
          // already finished
        }
        throw error
      }
      let result
      try {
        result = Promise.resolve(work(tx.objectStore(STORE_NAME)))
      } catch (error) {
        result = Promise.reject(error)
      }
      result = result.catch(abort)
      const [value] = await Promise.all([result, done])
      return value
    } catch (cause) {
      const error = new Error(failure)
      error.cause = cause
      throw error
    }
  }

  setItem(key, value) {
    return this.withStore('readwrite', `Failed to store item: ${key}`, (store) =>
      requestResult(store.put({ key, value, timestamp: Date.now(), version: RECORD_VERSION }))
    ).then(() => undefined)
  }

  getItem(key) {
    return this.withStore('readonly', `Failed to get item: ${key}`, (store) =>
      requestResult(store.get(key)).then((record) => (record ? record.value : null))
    )
  }

  removeItem(key) {
    return this.withStore('readwrite', `Failed to remove item: ${key}`, (store) =>
      requestResult(store.delete(key))
    ).then(() => undefined)
  }

  getAllKeys() {
    return this.withStore('readonly', 'Failed to get all keys', (store) => requestResult(store.getAllKeys()))
  }

  clear() {
    return this.withStore('readwrite', 'Failed to clear storage', (store) => requestResult(store.clear())).then(
      () => undefined
    )
  }

  allRecords(failure) {
    return this.withStore('readonly', failure, (store) => requestResult(store.getAll()))
  }

  async getStats() {
    const records = await this.allRecords('Failed to get stats')
    const size = JSON.stringify(records).length
    return { totalItems: records.length, totalSize: size, dbSizeBytes: size }
  }

  async exportData() {
    const records = await this.allRecords('Failed to export data')
    return JSON.stringify(
      {
        export_time: new Date().toISOString(),
        version: RECORD_VERSION,
        data: records.filter((record) => !isCredentialKey(record.key))
      },
      null,
      2
    )
  }

  // Replaces everything but the login with the export's records, in one
  // transaction: a record that cannot be stored leaves the store as it was.
  async importData(text) {
    let records
    try {
      records = JSON.parse(text)?.data
      if (!Array.isArray(records)) throw new Error('Invalid import data format')
    } catch (cause) {
      throw new Error(`Import failed: ${cause.message}`, { cause })
    }
    const kept = records.filter((record) => !isCredentialKey(record?.key))
    try {
      await this.withStore('readwrite', 'Import failed', async (store) => {
        const keys = await requestResult(store.getAllKeys())
        for (const key of keys) if (!isCredentialKey(key)) store.delete(key)
        for (const record of kept) store.put(record)
      })
    } catch (error) {
      throw new Error(`Import failed: ${error.cause?.message ?? error.cause ?? error.message}`, { cause: error })
    }
    console.log(`${TAG} 成功导入 ${kept.length} 项数据`)
  }

  async migrateFromLocalStorage() {
    try {
      const legacy = localStorage.getItem(LEGACY_DATABASE_KEY)
      if (legacy === null) return false
      await this.setItem('sqlite_database', legacy)
      await this.setItem('migration_complete', {
        from: 'localStorage',
        date: new Date().toISOString(),
        version: RECORD_VERSION
      })
      return true
    } catch (error) {
      console.error(`${TAG} 迁移失败:`, error)
      return false
    }
  }
}

export const indexedDBStorage = new IndexedDBStorageService()
export default indexedDBStorage

const COMPONENT_KEY_PREFIX = 'component-data:'

// What user-made components get as `persistentStorage`: their own keys under
// one prefix, never the login.
export function createComponentStorage(storage = indexedDBStorage, prefix = COMPONENT_KEY_PREFIX) {
  const scoped = (key) => {
    if (isCredentialKey(key)) throw new Error(`Refused key: ${key}`)
    return prefix + key
  }
  const ownKeys = async () => (await storage.getAllKeys()).filter((key) => key.startsWith(prefix))
  return Object.freeze({
    async setItem(key, value) {
      return storage.setItem(scoped(key), value)
    },
    async getItem(key) {
      return storage.getItem(scoped(key))
    },
    async removeItem(key) {
      return storage.removeItem(scoped(key))
    },
    async getAllKeys() {
      return (await ownKeys()).map((key) => key.slice(prefix.length))
    },
    async clear() {
      for (const key of await ownKeys()) await storage.removeItem(key)
    }
  })
}
