import { ApiError, badRequest, forbidden, notFound, requireText } from './errors.js'
import { imageInfo } from './imageInfo.js'

export const MAX_IMAGE_BYTES = 10 * 1024 * 1024
const DEFAULT_CATEGORIES = ['默认', '图标', '背景', '组件', '其他']
const SORTABLE = ['created_at', 'updated_at', 'title', 'filename', 'size', 'width', 'height']
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]'])

const joinTags = (tags) => (Array.isArray(tags) ? tags.join(',') : typeof tags === 'string' ? tags : '')
const tagList = (tags) => tags.split(',').map((t) => t.trim()).filter(Boolean)

function checkVisibility(value) {
  if (value !== 'public' && value !== 'private') throw badRequest('可见性只能是 public 或 private')
  return value
}

// The stand-in never reaches off the machine: only loopback addresses are
// fetched, without following redirects.
export async function fetchLocalImage(address) {
  let url
  try {
    url = new URL(requireText(address, '图片URL不能为空'))
  } catch (e) {
    if (e instanceof ApiError) throw e
    throw badRequest('图片URL格式不正确')
  }
  if (!['http:', 'https:'].includes(url.protocol) || !LOOPBACK_HOSTS.has(url.hostname)) {
    throw badRequest('只能获取本机地址的图片')
  }
  let reply
  try {
    reply = await fetch(url, { redirect: 'error', signal: AbortSignal.timeout(10000) })
  } catch {
    throw badRequest('无法获取图片')
  }
  const type = (reply.headers.get('content-type') || '').split(';')[0].trim()
  if (!reply.ok || !type.startsWith('image/')) throw badRequest('地址不是可用的图片')
  const bytes = Buffer.from(await reply.arrayBuffer())
  if (bytes.length > MAX_IMAGE_BYTES) throw new ApiError(413, '图片大小不能超过10MB')
  const name = decodeURIComponent(url.pathname.split('/').pop() || '') || 'image'
  return { bytes, type, name }
}

export class ImageLibrary {
  constructor(files, origin, now = Date.now) {
    this.files = files
    this.origin = origin
    this.now = now
    this.images = new Map()
    this.nextId = 1
  }

  visible(image, user) {
    return image.visibility === 'public' || image.uploaded_by === user?.id
  }

  add(user, { bytes, type, name }, meta = {}) {
    if (!type.startsWith('image/')) throw badRequest('只能上传图片文件')
    if (bytes.length > MAX_IMAGE_BYTES) throw new ApiError(413, '图片大小不能超过10MB')
    const filename = (typeof meta.filename === 'string' && meta.filename.trim()) || name
    const path = this.files.put('files', filename, type, bytes)
    const { width, height } = imageInfo(bytes, type)
    const stamp = new Date(this.now()).toISOString()
    const image = {
      id: this.nextId++,
      title: (typeof meta.title === 'string' && meta.title.trim()) || filename,
      filename,
      original_name: name,
      url: this.origin() + path,
      thumbnail_url: this.origin() + path,
      path,
      category: (typeof meta.category === 'string' && meta.category.trim()) || '默认',
      visibility: meta.visibility ? checkVisibility(meta.visibility) : 'public',
      description: typeof meta.description === 'string' ? meta.description : '',
      tags: joinTags(meta.tags),
      mime_type: type,
      width,
      height,
      size: bytes.length,
      uploaded_by: user.id,
      uploaded_by_username: user.username,
      uploaded_by_full_name: user.full_name,
      created_at: stamp,
      updated_at: stamp
    }
    this.images.set(image.id, image)
    return image
  }

  addSvg(user, body = {}) {
    const content = requireText(body.svg_content, 'SVG内容不能为空')
    if (!/<svg[\s>]/i.test(content)) throw badRequest('SVG内容无效')
    const name = (typeof body.filename === 'string' && body.filename.trim()) || 'icon.svg'
    return this.add(user, { bytes: Buffer.from(content, 'utf8'), type: 'image/svg+xml', name }, {
      category: 'SVG图标', ...body, filename: name
    })
  }

  list(query, user) {
    const page = Math.max(1, Number.parseInt(query.get('page'), 10) || 1)
    const limit = Math.min(100, Math.max(1, Number.parseInt(query.get('limit'), 10) || 10))
    const search = (query.get('search') || '').toLowerCase()
    const tags = tagList(query.get('tags') || '')
    const owner = query.get('user_id')
    const isPublic = query.get('is_public')
    let found = [...this.images.values()].filter((image) => this.visible(image, user))
      .filter((image) => !query.get('category') || image.category === query.get('category'))
      .filter((image) => !search || [image.title, image.filename, image.original_name, image.description]
        .some((text) => text.toLowerCase().includes(search)))
      .filter((image) => !tags.length || tagList(image.tags).some((t) => tags.includes(t)))
      .filter((image) => !owner || String(image.uploaded_by) === owner)
      .filter((image) => isPublic === null || (image.visibility === 'public') === (isPublic === 'true'))
    const sortBy = SORTABLE.includes(query.get('sort_by')) ? query.get('sort_by') : 'created_at'
    const direction = query.get('sort_order') === 'asc' ? 1 : -1
    found = found.sort((a, b) => (a[sortBy] > b[sortBy] ? 1 : a[sortBy] < b[sortBy] ? -1 : a.id - b.id) * direction)
    return {
      images: found.slice((page - 1) * limit, page * limit).map(this.shown),
      total: found.length,
      page,
      limit,
      pages: Math.ceil(found.length / limit)
    }
  }

  shown({ path, ...image }) {
    return image
  }

  find(id, user) {
    const image = this.images.get(Number(id))
    if (!image || !this.visible(image, user)) throw notFound('图片不存在')
    return image
  }

  owned(id, user) {
    const image = this.find(id, user)
    if (image.uploaded_by !== user.id) throw forbidden('没有权限操作此图片')
    return image
  }

  get(id, user) {
    return this.shown(this.find(id, user))
  }

  update(user, body = {}) {
    const image = this.owned(body.image_id, user)
    if (body.visibility !== undefined) image.visibility = checkVisibility(body.visibility)
    for (const key of ['category', 'title', 'description']) {
      if (typeof body[key] === 'string') image[key] = body[key]
    }
    if (body.tags !== undefined) image.tags = joinTags(body.tags)
    image.updated_at = new Date(this.now()).toISOString()
    return this.shown(image)
  }

  remove(user, ids) {
    const images = ids.map((id) => this.owned(id, user))
    for (const image of images) {
      this.images.delete(image.id)
      this.files.remove(image.path)
    }
    return images.length
  }

  categories() {
    const used = [...this.images.values()].map((image) => image.category)
    return [...new Set([...DEFAULT_CATEGORIES, ...used])]
  }
}

export async function describeImage(address) {
  const { bytes, type } = await fetchLocalImage(address)
  const { format, width, height, mode } = imageInfo(bytes, type)
  return {
    base64: `data:${type};base64,${bytes.toString('base64')}`,
    format, width, height, size_bytes: bytes.length, mode
  }
}
