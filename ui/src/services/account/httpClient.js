// The one client of the web API: base address, time-out, JSON headers, the
// bearer token, sign-in renewal on 401 and the error toasts of the HTTP layer.
import axios from 'axios'
import { ElMessage } from 'element-plus'
import { envManager } from '@/utils/envManager.js'
import { indexedDBStorage } from '@/services/project/indexedDBStorage.js'
import { AUTH_KEYS, REFRESH_TOKEN_KEY, TOKEN_KEY } from '@/services/account/authKeys.js'

const TIMEOUT_MS = 30000
export const NO_ANSWER_TEXT = '网络连接失败，请检查网络设置'

const STATUS_TEXTS = {
  400: '请求参数错误',
  401: '认证失败，请重新登录',
  403: '没有权限执行此操作',
  404: '请求的资源不存在',
  422: '请求数据格式错误',
  429: '请求过于频繁，请稍后重试',
  500: '服务器内部错误',
  502: '网关错误',
  503: '服务暂时不可用'
}

const nonEmptyText = (value) => typeof value === 'string' && value !== ''

export function getErrorMessage(error) {
  const response = error?.response
  const body = response?.data
  if (nonEmptyText(body?.message)) return body.message
  if (nonEmptyText(body?.detail)) return body.detail
  if (nonEmptyText(body)) return body
  const status = response?.status
  return STATUS_TEXTS[status] || `请求失败 (${status ?? 'Network Error'})`
}

// The server answered and turned the request down; a request that got no
// answer, or met a failure of the server itself, says nothing of the tokens.
export function isServerRejection(error) {
  const status = error?.response?.status
  return typeof status === 'number' && status >= 400 && status < 500
}

// Requests to the sign-in itself never start a renewal.
const isSignInCall = (url) => url.includes('/auth/login') || url.includes('/auth/refresh')

// Console lines name the method and the path only: no query, headers or body.
const pathOf = (url = '') => url.split('?')[0]

export class HttpClient {
  constructor({ baseURL = envManager.getString('VITE_API_BASE_URL'), storage = indexedDBStorage } = {}) {
    this.storage = storage
    this.renewal = null
    this.instance = axios.create({
      baseURL,
      timeout: TIMEOUT_MS,
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' }
    })
    this.instance.interceptors.request.use((config) => this.attachToken(config))
    this.instance.interceptors.response.use((response) => response, (error) => this.onError(error))
  }

  isOwnOrigin(config) {
    const page = typeof window !== 'undefined' ? window.location.href : undefined
    const target = new URL(this.instance.getUri(config), page)
    const own = new URL(config.baseURL ?? this.instance.defaults.baseURL ?? '', page)
    return target.origin === own.origin
  }

  async attachToken(config) {
    try {
      const token = await this.storage.getItem(TOKEN_KEY)
      if (token && this.isOwnOrigin(config)) config.headers.Authorization = `Bearer ${token}`
      return config
    } catch (error) {
      console.error('❌ Request Error:', error.message)
      throw error
    }
  }

  async onError(error) {
    // Failures of the request step were told there; only transport failures go on.
    if (!axios.isAxiosError(error)) throw error
    const { config = {}, response } = error
    const url = config.url || ''
    console.error('❌ Response Error:', {
      method: config.method?.toUpperCase(), path: pathOf(url), status: response?.status, message: error.message
    })
    if (response?.status === 401 && !isSignInCall(url)) {
      const sentToken = String(config.headers?.Authorization || '').replace(/^Bearer /, '') || null
      await this.handleUnauthorized(sentToken).catch((e) => console.error('Token refresh failed:', e.message))
      throw error
    }
    // A `quiet` request is one the page makes on its own, whose caller tells
    // the user in its own way.
    if (config.quiet) throw error
    if (!response) {
      ElMessage.error(NO_ANSWER_TEXT)
      throw error
    }
    if (!url.includes('/auth/login')) ElMessage.error(getErrorMessage(error))
    throw error
  }

  // Requests that meet 401 together share one renewal: refresh tokens are spent
  // by their use, so a second renewal would present a token already gone.
  handleUnauthorized(sentToken) {
    this.renewal ??= this.renewUnlessChanged(sentToken).finally(() => { this.renewal = null })
    return this.renewal
  }

  async renewUnlessChanged(sentToken) {
    // A request that carried a token no longer stored met a sign-in that has
    // since been renewed or ended; there is nothing left to renew for it.
    if (sentToken && (await this.storage.getItem(TOKEN_KEY)) !== sentToken) return
    const refreshToken = await this.storage.getItem(REFRESH_TOKEN_KEY)
    if (refreshToken) {
      try {
        const body = await this.post('/auth/refresh', { refresh_token: refreshToken })
        if (body?.success && body.data?.access_token) {
          await this.storage.setItem(TOKEN_KEY, body.data.access_token)
          if (body.data.refresh_token) await this.storage.setItem(REFRESH_TOKEN_KEY, body.data.refresh_token)
          return
        }
      } catch (error) {
        console.error('Token refresh failed:', error.message)
        if (!isServerRejection(error)) return
      }
    }
    await this.clearAuthData()
    ElMessage.warning('登录已过期，请重新登录')
    window.dispatchEvent(new CustomEvent('auth:unauthorized'))
  }

  clearAuthData() {
    return Promise.all(AUTH_KEYS.map((key) => this.storage.removeItem(key)))
  }

  async get(url, options) {
    return (await this.instance.get(url, options)).data
  }

  async post(url, data, options) {
    return (await this.instance.post(url, data, options)).data
  }

  async put(url, data, options) {
    return (await this.instance.put(url, data, options)).data
  }

  async delete(url, options) {
    return (await this.instance.delete(url, options)).data
  }

  // The transport adds the multipart boundary to the content type.
  async upload(url, formData, options = {}) {
    const headers = { ...options.headers, 'Content-Type': 'multipart/form-data' }
    return (await this.instance.post(url, formData, { ...options, headers })).data
  }

  getInstance() {
    return this.instance
  }
}

export const httpClient = new HttpClient()

export default httpClient
