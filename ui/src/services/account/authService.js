// The online account: talks to the web API through the shared client, keeps
// the tokens and the user in the browser-side store, and tells the user each
// failure. A success is told by the dialog that asked for it, so it is told
// once. Console lines never carry a token or a password.
import { ElMessage } from 'element-plus'
import { getErrorMessage, httpClient, isServerRejection, NO_ANSWER_TEXT } from '@/services/account/httpClient.js'
import { indexedDBStorage } from '@/services/project/indexedDBStorage.js'
import { AUTH_KEYS, REFRESH_TOKEN_KEY, TOKEN_KEY, USER_INFO_KEY } from '@/services/account/authKeys.js'

export const UserRole = Object.freeze({ USER: 'user', ADMIN: 'admin' })

const DEFAULT_TOKEN_TYPE = 'bearer'
const DEFAULT_EXPIRES_IN = 86400
const LOGIN_FALLBACK = '登录失败：服务器响应异常'
const QUIET = Object.freeze({ quiet: true })

// A failure is told once, here: the requests are quiet in the shared client,
// the server's answer gives the words, else the action's own. The error then
// carries them, so no caller shows the request's own text beside them.
function told(error, text) {
  ElMessage.error(text)
  if (error && typeof error === 'object') error.toldText = text
  return error
}

// Without an answer the cause is the network, which the user is told as such:
// their name and password were never judged.
const unanswered = (error) => Boolean(error?.isAxiosError) && !error.response

function failureWords(error, fallback) {
  if (error?.response) return getErrorMessage(error)
  return unanswered(error) ? NO_ANSWER_TEXT : fallback
}

const bodyText = (body, ...keys) => keys.map((key) => body?.[key]).find((value) => typeof value === 'string' && value !== '')

// A success reply without the new address carries a success text, which is no
// words for a failure.
export const avatarFailureText = (body) => (!body?.success && body?.message) || '头像上传失败'

export function loginFailureText(error) {
  const response = error?.response
  if (!response) return unanswered(error) ? NO_ANSWER_TEXT : '登录失败，请检查用户名和密码'
  const { status, data } = response
  if (status === 401) return bodyText(data, 'message', 'detail') ?? '用户名或密码错误'
  if (status === 422) return '请求数据格式错误，请检查输入信息'
  if (status >= 500) return '服务器错误，请稍后重试'
  return bodyText(data, 'message', 'detail') ?? '登录失败，请检查用户名和密码'
}

function userOf(stored) {
  if (typeof stored !== 'string') return stored && typeof stored === 'object' ? stored : null
  try {
    return JSON.parse(stored)
  } catch {
    return null
  }
}

export class AuthService {
  constructor({ client = httpClient, storage = indexedDBStorage } = {}) {
    this.client = client
    this.storage = storage
  }

  async getToken() {
    return (await this.storage.getItem(TOKEN_KEY)) ?? null
  }

  async getRefreshToken() {
    return (await this.storage.getItem(REFRESH_TOKEN_KEY)) ?? null
  }

  async getUserInfo() {
    return userOf(await this.storage.getItem(USER_INFO_KEY))
  }

  async isAuthenticated() {
    return Boolean((await this.getToken()) && (await this.getUserInfo()))
  }

  async setTokens(access, refresh) {
    await this.storage.setItem(TOKEN_KEY, access)
    if (refresh) await this.storage.setItem(REFRESH_TOKEN_KEY, refresh)
  }

  setUserInfo(user) {
    return this.storage.setItem(USER_INFO_KEY, user)
  }

  clearAuth() {
    return Promise.all(AUTH_KEYS.map((key) => this.storage.removeItem(key)))
  }

  async fetchUserInfo() {
    try {
      return await this.getCurrentUser()
    } catch (error) {
      console.error('❌ 获取用户信息失败:', error.message)
      return null
    }
  }

  async register(data) {
    console.log('📝 用户注册:', data?.username)
    try {
      const body = await this.client.post('/auth/register', data, QUIET)
      if (!body?.success) ElMessage.error(body?.message || '注册失败')
      return body
    } catch (error) {
      throw told(error, failureWords(error, '注册失败，请稍后重试'))
    }
  }

  async login(credentials) {
    console.log('🔐 用户登录:', credentials?.username)
    let body
    try {
      body = (await this.client.getInstance().post('/auth/login', credentials, QUIET)).data
    } catch (error) {
      throw told(error, loginFailureText(error))
    }
    const data = body?.data
    if (!body?.success || !data?.access_token) {
      const message = body?.message || LOGIN_FALLBACK
      ElMessage.error(message)
      return { success: false, message }
    }
    const tokens = {
      access_token: data.access_token,
      token_type: data.token_type || DEFAULT_TOKEN_TYPE,
      expires_in: data.expires_in || DEFAULT_EXPIRES_IN,
      refresh_token: data.refresh_token
    }
    await this.setTokens(tokens.access_token, tokens.refresh_token)
    if (data.user) await this.setUserInfo(data.user)
    else await this.fetchUserInfo()
    console.log('✅ 登录成功:', data.user?.username ?? credentials?.username)
    return { success: true, message: '登录成功', data: tokens }
  }

  async logout() {
    try {
      await this.client.post('/auth/logout')
    } catch (error) {
      console.error('❌ 登出请求失败:', error.message)
    } finally {
      await this.clearAuth()
    }
  }

  // The stored sign-in is given up only when the server turns the refresh
  // token down; an unreachable server leaves it for the next attempt.
  async refreshToken() {
    const refresh = await this.getRefreshToken()
    if (!refresh) {
      console.warn('⚠️ 没有找到刷新令牌')
      return null
    }
    try {
      const body = await this.client.post('/auth/refresh', { refresh_token: refresh })
      if (body?.success && body.data?.access_token) {
        await this.setTokens(body.data.access_token, body.data.refresh_token)
        return body.data
      }
      console.error('❌ 刷新令牌失败:', body?.message)
    } catch (error) {
      console.error('❌ 刷新令牌失败:', error.message)
      if (!isServerRejection(error)) return null
    }
    await this.clearAuth()
    return null
  }

  async getCurrentUser() {
    try {
      const body = (await this.client.getInstance().get('/auth/me')).data
      if (!body?.success) {
        console.error('❌ 获取用户信息失败:', body?.message)
        return null
      }
      if (!body.data) {
        console.error('❌ 用户信息响应格式错误')
        return null
      }
      await this.setUserInfo(body.data)
      return body.data
    } catch (error) {
      console.error('❌ 获取用户信息失败:', error.message)
      return null
    }
  }

  // 'valid', 'invalid', or 'unreachable' when no answer came back.
  async checkToken() {
    if (!(await this.getToken())) return 'invalid'
    try {
      // asked on the program's own account at start: an unreachable server is a quiet state
      return (await this.client.get('/auth/verify', { quiet: true }))?.success === true ? 'valid' : 'invalid'
    } catch (error) {
      return isServerRejection(error) ? 'invalid' : 'unreachable'
    }
  }

  async verifyToken() {
    return (await this.checkToken()) === 'valid'
  }

  async updateProfile(data) {
    try {
      const body = await this.client.put('/users/profile', data, QUIET)
      if (body?.success && body.data) await this.setUserInfo(body.data)
      else ElMessage.error(body?.message || '资料更新失败')
      return body
    } catch (error) {
      throw told(error, failureWords(error, '资料更新失败，请稍后重试'))
    }
  }

  async changePassword(data) {
    try {
      const body = await this.client.post('/users/change-password', data, QUIET)
      if (!body?.success) ElMessage.error(body?.message || '密码修改失败')
      return body
    } catch (error) {
      throw told(error, failureWords(error, '密码修改失败，请稍后重试'))
    }
  }

  async uploadAvatar(file) {
    try {
      const form = new FormData()
      form.append('file', file)
      const body = await this.client.upload('/users/avatar', form, QUIET)
      // a reply without the new address changed no avatar the user could see
      if (body?.success && body.data?.avatar_url) {
        const user = await this.getUserInfo()
        if (user) await this.setUserInfo({ ...user, avatar_url: body.data.avatar_url })
      } else {
        ElMessage.error(avatarFailureText(body))
      }
      return body
    } catch (error) {
      throw told(error, failureWords(error, '头像上传失败，请稍后重试'))
    }
  }
}

export const authService = new AuthService()
export default authService
