// The picker's rules as data and plain functions: record shapes, filters,
// pages, the values a choice gives and the checks before an upload.
import { MAX_UPLOAD_BYTES } from '@/services/account/imageApiService.js'
import { ALL_CATEGORY, DEFAULT_ICON_COLOR } from '@/services/editor/iconService.js'

export const ICON_COLORS = [
  ['默认灰色', DEFAULT_ICON_COLOR], ['信息蓝', '#909399'], ['主题蓝', '#409EFF'], ['成功绿', '#67C23A'],
  ['警告橙', '#E6A23C'], ['危险红', '#F56C6C'], ['深蓝', '#1890ff'], ['紫色', '#722ed1'], ['青色', '#13c2c2'],
  ['粉色', '#eb2f96'], ['金色', '#faad14'], ['石墨', '#2f3349']
].map(([name, value]) => ({ name, value }))

export const UPLOAD_TYPES = ['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/svg+xml']
export const PAGE_SIZES = [10, 20, 30, 50, 100]
export const DEFAULT_PAGE_SIZE = 50

export function normaliseImage(record) {
  return {
    ...record,
    id: String(record.id),
    title: record.title || record.filename || '未命名',
    filename: record.filename || record.original_name || '未知文件',
    name: record.title || record.filename || '未命名',
    category: record.category || '未分类',
    visibility: record.visibility === 'public' ? 'public' : 'private'
  }
}

export const imageCategories = (images) => [...new Set(images.map((image) => image.category))]

const SEARCHED_FIELDS = { images: ['title', 'filename', 'name'], icons: ['name', 'value', 'category'] }

export function filterResources(list, resourceType, { category, search }) {
  const needle = (search ?? '').toLowerCase()
  const fields = SEARCHED_FIELDS[resourceType]
  return list
    .filter((item) => !category || category === ALL_CATEGORY || item.category === category)
    .filter((item) => !needle || fields.some((field) => String(item[field] ?? '').toLowerCase().includes(needle)))
}

export const pageOf = (list, page, size) => list.slice((page - 1) * size, page * size)
export const pageCount = (count, size) => Math.ceil(count / size)

// A value the picker is given: icons may carry "|" and a colour.
export function readModelValue(value, resourceType) {
  const text = value ?? ''
  const bar = resourceType === 'icons' ? text.indexOf('|') : -1
  return bar < 0 ? { selectedId: text, color: null } : { selectedId: text.slice(0, bar), color: text.slice(bar + 1) }
}

// The chosen item for the caller: an icon carries the colour it was picked in.
export const chosenItem = (item, resourceType, color) => (resourceType === 'icons' ? { ...item, color } : item)

export function choiceValue(item, resourceType, valueMode) {
  const icons = resourceType === 'icons'
  switch (valueMode) {
    case 'url': return icons ? item.id : item.url || item.id
    case 'object': return JSON.stringify(item)
    case 'name': return icons ? item.value || item.name || item.id : item.id
    default: return icons ? `${item.id}|${item.color}` : item.id
  }
}

export function formatSize(bytes) {
  if (!bytes) return '0 B'
  const units = ['B', 'KB', 'MB', 'GB']
  let value = bytes
  let unit = 0
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024
    unit += 1
  }
  return unit === 0 ? `${Math.round(value)} B` : `${value.toFixed(1)} ${units[unit]}`
}

export const sizeLabel = (image) => (image.width && image.height ? `${image.width}x${image.height}` : '未知')

// The last segment of an address, cut before its first ".".
export function nameFromAddress(address) {
  const last = String(address).split('/').pop() ?? ''
  return last.includes('.') ? last.slice(0, last.indexOf('.')) : last
}

export const tagsOf = (text) => String(text ?? '').split(',').map((tag) => tag.trim()).filter(Boolean)

export const titleOfFile = (name) => name.split('.')[0]

export function sortUploads(files) {
  const accepted = []
  const warnings = []
  for (const file of files) {
    if (!UPLOAD_TYPES.includes(file.type)) warnings.push(`不支持的文件类型: ${file.name}`)
    else if (file.size > MAX_UPLOAD_BYTES) warnings.push(`文件过大 (${(file.size / 1024 / 1024).toFixed(1)}MB): ${file.name}，最大支持10MB`)
    else accepted.push(file)
  }
  return { accepted, warnings }
}

// Only web addresses are previewed; anything else is not a network image.
export function previewAddress(text) {
  const trimmed = String(text ?? '').trim()
  try {
    const { protocol } = new URL(trimmed)
    return protocol === 'http:' || protocol === 'https:' ? trimmed : null
  } catch {
    return null
  }
}

// The name a previewed network image is offered under.
export function previewName(address, now = Date.now()) {
  const last = String(address).split('/').pop() ?? ''
  return last.includes('.') ? nameFromAddress(address) : `image_${now}`
}
