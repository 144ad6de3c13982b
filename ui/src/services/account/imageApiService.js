// The UI's one entry to the online image library.
import { ElMessage } from 'element-plus'
import { httpClient } from '@/services/account/httpClient.js'

export const MAX_UPLOAD_BYTES = 10485760
export const FALLBACK_CATEGORIES = ['默认', '图标', '背景', '组件', '其他']
const IMAGE_URL_PATTERN = /^https?:\/\/.+\.(jpg|jpeg|png|gif|bmp|webp|svg)(\?.*)?$/i
const FORM_FIELDS = ['category', 'visibility', 'filename', 'title', 'description', 'tags']
const UPDATE_FIELDS = ['category', 'visibility', 'title', 'description', 'tags']

const given = (value) => value !== undefined && value !== null && value !== ''
const joinTags = (tags) => (Array.isArray(tags) ? tags.join(',') : tags)
const fieldValue = (key, value) => (key === 'tags' ? joinTags(value) : value)

function check(condition, text) {
  if (!condition) throw new Error(text)
}

function dataOf(body, failureText) {
  if (body?.success && body.data !== undefined && body.data !== null) return body.data
  throw new Error(body?.message || failureText)
}

function confirmed(body, failureText) {
  if (!body?.success) throw new Error(body?.message || failureText)
}

export class ImageApiService {
  constructor(client = httpClient) {
    this.client = client
  }

  // Every failure is written to the console, told to the user (unless quiet)
  // and raised again to the caller.
  async attempt(failureText, work, { quiet = false } = {}) {
    try {
      return await work()
    } catch (error) {
      console.error(`❌ ${failureText}:`, error.message)
      if (!quiet) ElMessage.error(error.message || failureText)
      throw error
    }
  }

  succeed(line, toast, value) {
    console.log(line)
    if (toast) ElMessage.success(toast)
    return value
  }

  // `quiet`: no toast, for look-ups the page makes without being asked.
  getImages(params = {}, { quiet = false } = {}) {
    return this.attempt('获取图片列表失败', async () => {
      console.log('📸 获取图片列表:', params)
      const query = new URLSearchParams()
      query.append('page', String(params.page || 1))
      query.append('limit', String(params.limit || 10))
      for (const key of ['category', 'search', 'tags', 'user_id']) {
        if (given(params[key])) query.append(key, String(fieldValue(key, params[key])))
      }
      if (params.is_public !== undefined && params.is_public !== null) query.append('is_public', String(params.is_public))
      for (const key of ['sort_by', 'sort_order']) {
        if (given(params[key])) query.append(key, String(params[key]))
      }
      const body = await this.client.get(`/images?${query}`, quiet ? { quiet } : undefined)
      if (body?.success) console.log('✅ 获取图片列表成功:', body.data?.images?.length ?? 0)
      return body
    }, { quiet })
  }

  getImageById(id) {
    return this.attempt('获取图片信息失败', async () => {
      console.log('🔍 获取图片详情:', id)
      check(given(id), '图片ID不能为空')
      const data = dataOf(await this.client.get(`/images/${encodeURIComponent(id)}`), '获取图片信息失败')
      return this.succeed('✅ 获取图片详情成功', null, data)
    })
  }

  uploadImage(file, meta = {}) {
    return this.attempt('图片上传失败', async () => {
      check(file, '文件不能为空')
      console.log('📤 上传图片:', file.name, `${(file.size / 1024 / 1024).toFixed(2)}MB`)
      check(typeof file.type === 'string' && file.type.startsWith('image/'), '只能上传图片文件')
      check(file.size <= MAX_UPLOAD_BYTES, '图片大小不能超过10MB')
      const form = new FormData()
      form.append('file', file)
      for (const key of FORM_FIELDS) {
        if (given(meta[key])) form.append(key, fieldValue(key, meta[key]))
      }
      const data = dataOf(await this.client.upload('/images', form), '图片上传失败')
      return this.succeed('✅ 图片上传成功', '图片上传成功！', data)
    })
  }

  addImageFromUrl(url, meta = {}) {
    return this.attempt('图片添加失败', async () => {
      console.log('🌐 从URL添加图片:', url)
      check(given(url), '图片URL不能为空')
      const body = await this.client.post('/images/from-url', {
        url,
        category: meta.category || '网络图片',
        visibility: meta.visibility || 'public',
        filename: meta.filename,
        title: meta.title,
        description: meta.description,
        tags: joinTags(meta.tags)
      })
      return this.succeed('✅ 图片添加成功', '图片添加成功！', dataOf(body, '图片添加失败'))
    })
  }

  updateImage(id, changes = {}) {
    return this.attempt('图片更新失败', async () => {
      console.log('✏️ 更新图片:', id)
      check(given(id), '图片ID不能为空')
      const payload = { image_id: id }
      for (const key of UPDATE_FIELDS) {
        if (given(changes[key])) payload[key] = fieldValue(key, changes[key])
      }
      const data = dataOf(await this.client.post('/images/update', payload), '图片更新失败')
      return this.succeed('✅ 图片更新成功', '图片更新成功！', data)
    })
  }

  deleteImage(id) {
    return this.attempt('图片删除失败', async () => {
      console.log('🗑️ 删除图片:', id)
      check(given(id), '图片ID不能为空')
      confirmed(await this.client.delete(`/images/${encodeURIComponent(id)}`), '图片删除失败')
      this.succeed('✅ 图片删除成功', '图片删除成功！')
    })
  }

  batchDeleteImages(ids) {
    return this.attempt('批量删除失败', async () => {
      console.log('🗑️ 批量删除图片:', ids)
      check(Array.isArray(ids) && ids.length > 0, '请选择要删除的图片')
      confirmed(await this.client.post('/images/batch-delete', { image_ids: ids }), '批量删除失败')
      this.succeed('✅ 批量删除成功', `成功删除 ${ids.length} 张图片！`)
    })
  }

  uploadSvgIcon(fileOrText, meta = {}) {
    return this.attempt('SVG图标上传失败', async () => {
      console.log('🎨 上传SVG图标:', meta.filename || 'icon.svg')
      const content = typeof fileOrText === 'string' ? fileOrText : await this.readFileAsText(fileOrText)
      const payload = {
        svg_content: content,
        filename: meta.filename || 'icon.svg',
        category: meta.category || 'SVG图标',
        visibility: meta.visibility || 'public',
        title: meta.title,
        description: meta.description,
        tags: joinTags(meta.tags)
      }
      console.log('📤 发送SVG图标请求:', { filename: payload.filename, category: payload.category, contentLength: content.length })
      const data = dataOf(await this.client.post('/images/icons', payload), 'SVG图标上传失败')
      return this.succeed('✅ SVG图标上传成功', 'SVG图标上传成功！', data)
    })
  }

  async getCategories() {
    console.log('📂 获取图片分类列表')
    try {
      const body = await this.client.get('/images/categories/list')
      if (body?.success && body.data) return body.data
      console.error('❌ 获取分类列表失败:', body?.message)
    } catch (error) {
      console.error('❌ 获取分类列表失败:', error.message)
    }
    return [...FALLBACK_CATEGORIES]
  }

  getImageInfoFromUrl(url) {
    return this.attempt('获取图片信息失败', async () => {
      console.log('🔍 获取图片信息:', url)
      check(given(url), '图片URL不能为空')
      const body = await this.client.get('/images/info-from-url', { params: { url } })
      return this.succeed('✅ 获取图片信息成功', null, dataOf(body, '获取图片信息失败'))
    }, { quiet: true })
  }

  async validateImageUrl(url) {
    if (!url || !IMAGE_URL_PATTERN.test(url)) return false
    try {
      await this.getImageInfoFromUrl(url)
      return true
    } catch (error) {
      console.warn('⚠️ 图片URL验证失败:', error.message)
      return false
    }
  }

  getFileNameFromUrl(url) {
    try {
      const name = new URL(url).pathname.split('/').pop() || 'image'
      return name.includes('.') ? name : `${name}.jpg`
    } catch {
      console.warn('⚠️ 无法解析URL文件名:', url)
      return 'image.jpg'
    }
  }

  getImagePreviewUrl(image, size = 'thumbnail') {
    return size === 'thumbnail' ? image.thumbnail_url || image.url : image.url
  }

  readFileAsText(file) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader()
      reader.onload = () => {
        if (typeof reader.result === 'string') resolve(reader.result)
        else reject(new Error('无法读取文件内容'))
      }
      reader.onerror = () => reject(new Error('文件读取失败'))
      reader.readAsText(file)
    })
  }
}

export const imageApiService = new ImageApiService()

export default imageApiService
