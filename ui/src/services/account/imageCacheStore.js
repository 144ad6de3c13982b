// The export's image cache on disk: one IndexedDB record per image, so that a
// change writes that image alone and the cache's size limit lies far inside
// the browser's quota (local storage holds a few megabytes at most).
const DB_NAME = 'OrvaneImageCache'
const DB_VERSION = 1
const STORE_NAME = 'images'

const requestResult = (request) =>
  new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error)
  })

export class ImageCacheStore {
  constructor() {
    this.db = null
  }

  open() {
    if (this.db) return Promise.resolve(this.db)
    this.opening ??= new Promise((resolve, reject) => {
      const request = indexedDB.open(DB_NAME, DB_VERSION)
      request.onupgradeneeded = () => {
        if (!request.result.objectStoreNames.contains(STORE_NAME)) {
          request.result.createObjectStore(STORE_NAME, { keyPath: 'id' })
        }
      }
      request.onsuccess = () => {
        this.db = request.result
        resolve(this.db)
      }
      request.onerror = () => reject(request.error ?? new Error('Failed to open image cache'))
    }).catch((error) => {
      this.opening = null
      throw error
    })
    return this.opening
  }

  async transaction(mode, work) {
    const db = await this.open()
    const tx = db.transaction(STORE_NAME, mode)
    const done = new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve()
      tx.onerror = () => reject(tx.error)
      tx.onabort = () => reject(tx.error ?? new Error('transaction aborted'))
    })
    const result = work(tx.objectStore(STORE_NAME))
    await done
    return result
  }

  // Entries in the order they were first stored.
  async loadAll() {
    const records = await this.transaction('readonly', (store) => requestResult(store.getAll()))
    return records.sort((a, b) => a.seq - b.seq).map((record) => record.entry)
  }

  // `records` are {seq, entry}; an entry of a known id is replaced.
  put(records) {
    return this.transaction('readwrite', (store) => {
      for (const { seq, entry } of records) store.put({ id: entry.id, seq, entry })
    })
  }

  delete(ids) {
    return this.transaction('readwrite', (store) => {
      for (const id of ids) store.delete(id)
    })
  }

  clear() {
    return this.transaction('readwrite', (store) => {
      store.clear()
    })
  }
}

export const imageCacheStore = new ImageCacheStore()
export default imageCacheStore
