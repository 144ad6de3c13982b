import crypto from 'node:crypto'

// Bytes the server hands out again under its own address (images, avatars,
// update archives).
export class FileStore {
  constructor() {
    this.files = new Map()
  }

  put(prefix, name, type, bytes) {
    const id = crypto.randomUUID()
    const path = `/${prefix}/${id}/${encodeURIComponent(name)}`
    this.files.set(path, { type, bytes })
    return path
  }

  get(path) {
    return this.files.get(path) || null
  }

  remove(path) {
    this.files.delete(path)
  }
}
