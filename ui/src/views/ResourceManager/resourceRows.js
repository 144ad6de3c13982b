// How the resource manager reads, filters and shows the images of the
// online library.
export const ALL_CATEGORY = '全部'
// the server hands out at most this many images a request
export const SERVER_PAGE_LIMIT = 100
// a bound on the pages read in one load, so a server that misreports its
// totals cannot keep the page loading forever
export const MAX_SERVER_PAGES = 100

const text = (...values) => values.find((value) => typeof value === 'string' && value !== '')
const number = (value) => (Number.isFinite(Number(value)) ? Number(value) : 0)

export function adjustImage(record) {
  return {
    ...record,
    fromApi: true,
    id: String(record.id),
    title: text(record.title, record.filename) ?? '未命名',
    filename: text(record.filename, record.original_name) ?? '未知文件',
    name: text(record.title, record.filename) ?? '未命名',
    category: text(record.category) ?? '未分类',
    visibility: record.visibility === 'public' ? 'public' : 'private',
    uploaded_by_full_name: record.uploaded_by_full_name ?? '',
    uploaded_by_username: record.uploaded_by_username ?? ''
  }
}

export function categoriesOf(images) {
  return [ALL_CATEGORY, ...new Set(images.map((image) => image.category))]
}

const createdOf = (image) => new Date(image.createdAt ?? image.created_at ?? 0).getTime() || 0

export function toRow(image) {
  const row = {
    id: image.id !== undefined && image.id !== null ? String(image.id) : `img-${Date.now()}-${Math.floor(Math.random() * 1e6)}`,
    name: image.name,
    title: image.title,
    filename: text(image.filename, image.original_name, image.name) ?? '未知文件',
    category: image.category,
    url: image.url,
    type: image.type,
    width: number(image.width),
    height: number(image.height),
    size: number(image.size),
    fromApi: Boolean(image.fromApi),
    isExternal: Boolean(image.isExternal),
    isDefault: Boolean(image.isDefault),
    visibility: image.visibility ?? 'public',
    uploaded_by_full_name: image.uploaded_by_full_name ?? '',
    uploaded_by_username: image.uploaded_by_username ?? '',
    createdAt: image.createdAt ?? image.created_at ?? new Date().toISOString()
  }
  for (const key of ['updatedAt', 'originalUrl', 'mimeType', 'svgContent', 'description', 'tags']) {
    if (image[key] !== undefined) row[key] = image[key]
  }
  return row
}

export function filterImages(images, { category = ALL_CATEGORY, search = '' } = {}) {
  const needle = search.toLowerCase()
  return images
    .filter((image) => category === ALL_CATEGORY || image.category === category)
    .filter((image) => !needle || [image.title || image.name, image.filename, image.category]
      .some((value) => String(value ?? '').toLowerCase().includes(needle)))
    .sort((a, b) => createdOf(b) - createdOf(a))
    .map(toRow)
}

export const pageOf = (rows, page, size) => rows.slice((page - 1) * size, page * size)

export const displayName = (row) => text(row.title, row.name, row.filename) ?? '未命名'

export function formatSize(bytes) {
  if (bytes < 1024) return `${bytes} B`
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(2)} KB`
  return `${(bytes / 1048576).toFixed(2)} MB`
}

export function visibilityTag(visibility) {
  if (visibility === 'public') return { text: '公开', type: 'success' }
  if (visibility === 'private') return { text: '私有', type: 'warning' }
  return { text: '未设置', type: 'info' }
}

export const uploaderOf = (row) => text(row.uploaded_by_full_name, row.uploaded_by_username) ?? (row.fromApi ? 'API用户' : '本地用户')

// An SVG icon is only ever shown as a picture, so its markup never runs.
export function pictureOf(row) {
  if (row.url) return row.url
  if (row.svgContent) return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(row.svgContent)}`
  return ''
}

// Ids to delete: those selected that the current filter still shows.
// The list view's table reports the ticks of its current page only: the ids
// selected on other pages stay, those of this page become what is ticked.
export function withPageTicks(selected, pageRows, ticked) {
  const onPage = new Set(pageRows.map((row) => row.id))
  const tickedIds = ticked.map((row) => row.id)
  return [...selected.filter((id) => !onPage.has(id) && !tickedIds.includes(id)), ...tickedIds]
}

export function deletableIds(selected, rows) {
  const shown = new Set(rows.map((row) => row.id))
  return selected.filter((id) => shown.has(id))
}

// Every page of the server's newest-first list, read until it runs out.
export async function loadAllImages(getImages) {
  const images = []
  for (let page = 1; page <= MAX_SERVER_PAGES; page++) {
    const reply = await getImages({ page, limit: SERVER_PAGE_LIMIT, sort_by: 'created_at', sort_order: 'desc' })
    const batch = reply?.data?.images
    if (!Array.isArray(batch)) throw new Error(reply?.message || '图片数据格式错误')
    images.push(...batch.map(adjustImage))
    const pages = Number(reply.data.pages)
    if (batch.length < SERVER_PAGE_LIMIT || (Number.isFinite(pages) && page >= pages)) break
  }
  return images
}
