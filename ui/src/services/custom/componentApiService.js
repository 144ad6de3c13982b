// The UI's client for the component marketplace of the web API.
import { nextTick } from 'vue'
import { ElMessage } from 'element-plus'
import { getErrorMessage, httpClient } from '@/services/account/httpClient.js'
import { saveDownload } from '@/services/host/downloads'

const TAG = '[ComponentApiService]'

// The web API's own words when it answered, the transport's otherwise.
const messageOf = (error) => (error?.response ? getErrorMessage(error) : error?.message)

const given = (value) => value !== undefined && value !== null && value !== ''

function dataOf(body, failureText) {
  if (body?.success && body.data !== undefined && body.data !== null) return body.data
  throw new Error(body?.message || failureText)
}

function confirmed(body, failureText) {
  if (!body?.success) throw new Error(body?.message || failureText)
  return body
}

// A refused connection (in a browser: a request that got no answer at all) or
// a failure of the server itself means the marketplace is not there right now.
function isUnavailable(error) {
  if (error?.code === 'ECONNREFUSED') return true
  const status = error?.response?.status
  if (typeof status === 'number') return status >= 500
  return Boolean(error?.isAxiosError) && !error.response
}

function fileNameOf(disposition, id) {
  const named = /filename=([^;]+)/i.exec(disposition || '')
  return named ? named[1].replace(/"/g, '').trim() : `component-${id}.json`
}

// The empty list of a marketplace that is not there: empty like any other,
// yet the page must not read it as "there are none".
const UNAVAILABLE = Symbol('unavailable')
const unavailableList = () => Object.defineProperty([], UNAVAILABLE, { value: true })
export const isUnavailableList = (list) => Array.isArray(list) && list[UNAVAILABLE] === true

export class ComponentApiService {
  constructor(client = httpClient, { download = saveDownload } = {}) {
    this.client = client
    this.download = download
    this.baseURL = '/components'
  }

  pathOf(id, suffix = '') {
    return `${this.baseURL}/${encodeURIComponent(id)}${suffix}`
  }

  // The full address a record's code is fetched from; installers check it.
  addressOf(id) {
    const page = typeof window !== 'undefined' ? window.location.href : undefined
    return new URL(this.client.getInstance().getUri({ url: this.pathOf(id) }), page).href
  }

  async attempt(failureText, work) {
    try {
      return await work()
    } catch (error) {
      const text = messageOf(error) || failureText
      console.error(`${TAG} ${failureText}:`, text)
      ElMessage.error(text)
      throw error.response ? new Error(text, { cause: error }) : error
    }
  }

  async listing(failureText, unavailableLine, request) {
    try {
      const data = dataOf(await request(), failureText)
      return Array.isArray(data.items) ? data.items : []
    } catch (error) {
      if (isUnavailable(error)) {
        console.warn(`${TAG} ${unavailableLine}`)
        return unavailableList()
      }
      const text = messageOf(error) || failureText
      console.error(`${TAG} ${failureText}:`, text)
      ElMessage.error(text)
      throw error.response ? new Error(text, { cause: error }) : error
    }
  }

  getAllComponents(params = {}) {
    const query = Object.fromEntries(Object.entries(params).filter(([, value]) => given(value)))
    return this.listing('获取组件列表失败', 'API服务不可用，返回空列表', () => this.client.get(this.baseURL, { params: query }))
  }

  searchComponents(query, filters = {}) {
    return this.listing('搜索组件失败', '搜索API不可用，返回空列表',
      () => this.client.get(`${this.baseURL}/search`, { params: { search: query, ...filters } }))
  }

  getComponent(id) {
    return this.attempt('获取组件详情失败', async () => {
      console.log(`${TAG} 获取组件详情:`, id)
      return dataOf(await this.client.get(this.pathOf(id)), '获取组件详情失败')
    })
  }

  async getComponentByUniqueId(uniqueId) {
    try {
      const body = await this.client.get(`${this.baseURL}/unique/${encodeURIComponent(uniqueId)}`)
      return body?.success && body.data ? body.data : null
    } catch (error) {
      if (error?.response?.status === 404) return null
      console.error(`${TAG} 按唯一标识获取组件失败:`, messageOf(error))
      throw error
    }
  }

  // Create and update differ only in their path and texts.
  store(action, record, failureText, toast) {
    return this.attempt(failureText, async () => {
      const data = dataOf(await this.client.post(`${this.baseURL}/${action}`, record), failureText)
      console.log(`${TAG} ${toast}`, data.id)
      nextTick(() => ElMessage.success(toast))
      return data
    })
  }

  createComponent(record) {
    return this.store('create', record, '创建组件失败', '组件创建成功！')
  }

  updateComponent(record) {
    return this.store('update', record, '更新组件失败', '组件更新成功！')
  }

  deleteComponent(id) {
    return this.attempt('删除组件失败', async () => {
      confirmed(await this.client.delete(this.pathOf(id)), '删除组件失败')
      console.log(`${TAG} 组件删除成功:`, id)
      ElMessage.success('组件删除成功！')
      return { success: true, message: '组件删除成功' }
    })
  }

  exportComponent(id) {
    return this.attempt('导出组件失败', async () => {
      const response = await this.client.getInstance().get(this.pathOf(id, '/export'), { responseType: 'arraybuffer' })
      const name = fileNameOf(response.headers?.['content-disposition'], id)
      const { path } = await this.download(new Blob([response.data], { type: 'application/json' }), name)
      console.log(`${TAG} 组件导出成功:`, path ?? name)
      ElMessage.success(path ? `组件导出成功！已保存到: ${path}` : '组件导出成功！')
      return { success: true, path: path ?? name }
    })
  }

  importComponent(file) {
    return this.attempt('导入组件失败', async () => {
      const chosen = file ?? (await this.selectFile())
      const form = new FormData()
      form.append('file', chosen)
      const body = confirmed(await this.client.upload(`${this.baseURL}/import`, form), '导入组件失败')
      console.log(`${TAG} 组件导入成功`)
      ElMessage.success('组件导入成功！')
      return body
    })
  }

  selectFile() {
    return new Promise((resolve, reject) => {
      const input = document.createElement('input')
      input.type = 'file'
      input.accept = '.json'
      input.addEventListener('change', () => {
        const chosen = input.files?.[0]
        if (chosen) resolve(chosen)
        else reject(new Error('未选择文件'))
      })
      input.addEventListener('cancel', () => reject(new Error('用户取消选择文件')))
      input.click()
    })
  }
}

export const componentApiService = new ComponentApiService()

export default componentApiService
