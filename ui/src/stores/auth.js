// The sign-in state the views bind to. Every action turns the outcome of the
// account service into a boolean and an error text; none of them throws.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { authService as defaultService, avatarFailureText, UserRole } from '@/services/account/authService.js'

export const createAuthStore = (service = defaultService) => () => {
  const isAuthenticated = ref(false)
  const user = ref(null)
  const token = ref(null)
  const refreshToken = ref(null)
  const loading = ref(false)
  const error = ref(null)
  // the error text a toast of the service already told, so no view tells it again
  const toldError = ref(null)

  const isLoggedIn = computed(() => isAuthenticated.value && Boolean(user.value))
  const userRole = computed(() => user.value?.role ?? null)
  const userName = computed(() => user.value?.username ?? '')
  const full_name = computed(() => user.value?.full_name ?? '')
  const userEmail = computed(() => user.value?.email ?? '')
  const userAvatar = computed(() => user.value?.avatar_url ?? '')
  const untoldError = computed(() => (error.value !== toldError.value ? error.value : null))

  function setError(text, told) {
    error.value = text
    toldError.value = told ? text : null
  }

  function clearAuth() {
    isAuthenticated.value = false
    user.value = null
    token.value = null
    refreshToken.value = null
    setError(null)
  }

  function clearError() {
    setError(null)
  }

  async function busy(work, { resetError = true } = {}) {
    loading.value = true
    if (resetError) setError(null)
    try {
      return await work()
    } finally {
      loading.value = false
    }
  }

  // The stored user as the picker and the marketplace read it.
  async function loadUser() {
    try {
      if (!user.value) user.value = await service.getUserInfo()
    } catch (failure) {
      console.error('[Auth] 读取用户信息失败:', failure.message)
      user.value = null
    }
    return user.value
  }

  function signedIn(storedToken, storedUser) {
    token.value = storedToken
    user.value = storedUser
    isAuthenticated.value = true
  }

  async function refreshAuthToken() {
    try {
      const renewed = await service.refreshToken()
      if (renewed) {
        token.value = renewed.access_token
        if (renewed.refresh_token) refreshToken.value = renewed.refresh_token
        const current = await service.getCurrentUser()
        if (current) {
          user.value = current
          isAuthenticated.value = true
          return true
        }
      }
    } catch (failure) {
      console.error('[Auth] 刷新登录失败:', failure.message)
    }
    clearAuth()
    return false
  }

  // A server that cannot be reached keeps the stored sign-in: only the
  // server's own refusal ends it.
  function initAuth() {
    return busy(async () => {
      try {
        const storedToken = await service.getToken()
        const storedUser = await service.getUserInfo()
        if (!storedToken || !storedUser) {
          console.log('📝 未找到本地认证信息')
          return
        }
        const verdict = await service.checkToken()
        if (verdict === 'valid' || verdict === 'unreachable') {
          if (verdict === 'unreachable') console.warn('⚠️ 服务器暂时无法访问，保留本地登录状态')
          signedIn(storedToken, storedUser)
          return
        }
        console.warn('⚠️ 令牌已过期，尝试刷新')
        if (await refreshAuthToken()) return
        // the renewal could not reach the server: the stored sign-in stays
        const kept = await service.getToken()
        if (kept) signedIn(kept, storedUser)
      } catch (failure) {
        console.error('[Auth] 初始化登录状态失败:', failure.message)
        clearAuth()
      }
    })
  }

  async function attempt(work, fallback) {
    try {
      const outcome = await work()
      if (outcome === true) return true
      // the service toasts every refused reply of these actions
      setError(outcome || fallback, true)
    } catch (failure) {
      // the service told the failure in its words; the request's own text is no message for a user
      setError(failure?.toldText || fallback, Boolean(failure?.toldText))
    }
    return false
  }

  const register = (data) =>
    busy(() => attempt(async () => {
      const body = await service.register(data)
      return body?.success ? true : body?.message
    }, '注册失败'))

  const login = (credentials) =>
    busy(() => attempt(async () => {
      const result = await service.login(credentials)
      if (!result?.success || !result.data) return result?.message || '登录失败'
      token.value = result.data.access_token
      refreshToken.value = result.data.refresh_token ?? null
      isAuthenticated.value = true
      // a failed second look-up keeps the user the sign-in already stored
      user.value = (await service.getCurrentUser()) ?? (await service.getUserInfo())
      return true
    }, '登录失败'))

  const logout = () =>
    busy(async () => {
      try {
        await service.logout()
      } finally {
        clearAuth()
      }
    }, { resetError: false })

  const updateProfile = (data) =>
    busy(() => attempt(async () => {
      const body = await service.updateProfile(data)
      if (!body?.success || !body.data) return body?.message
      user.value = body.data
      return true
    }, '资料更新失败'))

  const changePassword = (data) =>
    busy(() => attempt(async () => {
      const body = await service.changePassword(data)
      return body?.success ? true : body?.message
    }, '密码修改失败'))

  const uploadAvatar = (file) =>
    busy(() => attempt(async () => {
      const body = await service.uploadAvatar(file)
      if (!body?.success || !body.data?.avatar_url) return avatarFailureText(body)
      if (user.value) user.value = { ...user.value, avatar_url: body.data.avatar_url }
      return true
    }, '头像上传失败'))

  // The client gave the sign-in up after a refused renewal and removed the
  // stored keys: the state follows, so no signed-in user without tokens shows.
  if (typeof window !== 'undefined') window.addEventListener('auth:unauthorized', clearAuth)

  function hasPermission(action) {
    if (!user.value) return false
    if (user.value.role === UserRole.ADMIN) return true
    return action === 'read'
  }

  return {
    isAuthenticated, user, token, refreshToken, loading, error, untoldError,
    isLoggedIn, userRole, userName, full_name, userEmail, userAvatar,
    initAuth, register, login, logout, refreshAuthToken, updateProfile, changePassword, uploadAvatar,
    clearAuth, clearError, hasPermission, loadUser
  }
}

export const useAuthStore = defineStore('auth', createAuthStore())
