import { ApiError, badRequest, forbidden, notFound, requireText } from './errors.js'

const FIELDS = [
  'name', 'display_name', 'component_type', 'version', 'description', 'category', 'visibility', 'status',
  'tags', 'unique_id', 'preview_image', 'icon_data', 'index_vue_code', 'editor_vue_code', 'config_js_code',
  'readme_md_code'
]
const FILTERS = ['category', 'component_type', 'status', 'visibility']

function pick(record) {
  const picked = {}
  for (const key of FIELDS) if (record[key] !== undefined) picked[key] = record[key]
  if (picked.visibility !== undefined && !['public', 'private'].includes(picked.visibility)) {
    throw badRequest('可见性只能是 public 或 private')
  }
  if (picked.tags !== undefined && !Array.isArray(picked.tags)) throw badRequest('标签必须是列表')
  return picked
}

export class Marketplace {
  constructor(now = Date.now) {
    this.now = now
    this.records = new Map()
    this.nextId = 1
  }

  visible(record, user) {
    return record.visibility !== 'private' || record.created_by === user?.id
  }

  list(query, user) {
    const search = (query.get('search') || '').toLowerCase()
    const items = [...this.records.values()].filter((r) => this.visible(r, user))
      .filter((r) => !search || [r.name, r.display_name, r.description, ...(r.tags || [])]
        .some((text) => typeof text === 'string' && text.toLowerCase().includes(search)))
      .filter((r) => FILTERS.every((key) => !query.get(key) || r[key] === query.get(key)))
      .sort((a, b) => b.id - a.id)
    return { items, total: items.length }
  }

  find(id, user) {
    const record = this.records.get(Number(id))
    if (!record || !this.visible(record, user)) throw notFound('组件不存在')
    return record
  }

  findUnique(uniqueId, user) {
    const record = [...this.records.values()].find((r) => r.unique_id === uniqueId && this.visible(r, user))
    if (!record) throw notFound('组件不存在')
    return record
  }

  checkUnique(uniqueId, exceptId) {
    if (!uniqueId) return
    const taken = [...this.records.values()].some((r) => r.unique_id === uniqueId && r.id !== exceptId)
    if (taken) throw new ApiError(409, '组件唯一标识已存在')
  }

  create(user, body = {}) {
    const fields = pick(body)
    requireText(fields.name, '组件名称不能为空')
    this.checkUnique(fields.unique_id)
    const stamp = new Date(this.now()).toISOString()
    const record = {
      version: '1.0.0', visibility: 'public', status: 'active', tags: [],
      ...fields,
      id: this.nextId++,
      created_by: user.id,
      created_by_username: user.username,
      created_at: stamp,
      updated_at: stamp
    }
    this.records.set(record.id, record)
    return record
  }

  owned(id, user) {
    const record = this.find(id, user)
    if (record.created_by !== user.id) throw forbidden('没有权限操作此组件')
    return record
  }

  update(user, body = {}) {
    const record = this.owned(body.id, user)
    const fields = pick(body)
    this.checkUnique(fields.unique_id, record.id)
    Object.assign(record, fields, { updated_at: new Date(this.now()).toISOString() })
    return record
  }

  // An exported file holds the record's own fields only: who made it and its
  // number belong to the server that stores it.
  exported(id, user) {
    const record = this.find(id, user)
    return { name: `${record.name || 'component'}-${record.version}.json`, record: pick(record) }
  }

  imported(user, bytes) {
    let record
    try {
      record = JSON.parse(bytes.toString('utf8'))
    } catch {
      throw badRequest('组件文件不是有效的JSON')
    }
    if (!record || typeof record !== 'object' || Array.isArray(record)) throw badRequest('组件文件格式无效')
    return this.create(user, record)
  }

  remove(user, id) {
    this.records.delete(this.owned(id, user).id)
  }
}
