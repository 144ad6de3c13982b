import { describe, it, expect, beforeAll, afterAll, beforeEach, vi } from 'vitest'
import { createPinia, defineStore, setActivePinia } from 'pinia'
import net from 'node:net'
import { ElMessage } from 'element-plus'
import { startWebApi } from '../../../../testing/webapi/server.js'
import { HttpClient } from '@/services/account/httpClient.js'
import { AuthService, loginFailureText } from '@/services/account/authService.js'
import { createAuthStore } from '@/stores/auth.js'
import { memoryStorage } from '../services/memoryStorage.js'
import { profileChanges } from '@/components/account/AuthDialog/authRules.js'

vi.setConfig({ testTimeout: 60000, hookTimeout: 60000 })
vi.mock('element-plus', () => ({ ElMessage: { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() } }))

// A port nothing listens on: requests there get no answer at all.
async function closedPort() {
  const server = net.createServer()
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address()
  await new Promise((resolve) => server.close(resolve))
  return port
}

let api
beforeAll(async () => { api = await startWebApi() })
afterAll(() => api.close())
beforeEach(() => {
  vi.clearAllMocks()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

let serial = 0
function account(storage = memoryStorage(), baseURL = api.apiBase) {
  const client = new HttpClient({ baseURL, storage })
  const service = new AuthService({ client, storage })
  setActivePinia(createPinia())
  const store = defineStore(`auth-${++serial}`, createAuthStore(service))()
  return { client, service, store, storage }
}

async function registered(store) {
  const username = `user${serial}x${Date.now() % 100000}`
  expect(await store.register({ username, email: `${username}@example.test`, password: 'secret1', nickname: '小明' })).toBe(true)
  return { username, password: 'secret1' }
}

describe('the account against the loopback web API', () => {
  it('registers, signs in, survives a reload, and signs out', async () => {
    const first = account()
    const credentials = await registered(first.store)
    expect(await first.store.login(credentials)).toBe(true)
    expect(first.store.isLoggedIn).toBe(true)
    expect(first.store.full_name).toBe('小明')

    const reloaded = account(first.storage)
    await reloaded.store.initAuth()
    expect(reloaded.store.isLoggedIn).toBe(true)
    expect(reloaded.store.userName).toBe(credentials.username)

    await reloaded.store.logout()
    expect(reloaded.store.isAuthenticated).toBe(false)
    expect([...reloaded.storage.map.keys()]).toEqual([])
    // the dialogs that asked tell each success; the service telling it too would say it twice
    expect(ElMessage.success).not.toHaveBeenCalled()
  })

  it('a failure is told once: the service\'s toast, or else the store\'s untold error', async () => {
    const cases = [
      {
        name: 'a wrong password',
        act: async ({ store }, credentials) => store.login({ ...credentials, password: 'wrong-one' }),
        toasts: ['用户名或密码错误'], error: '用户名或密码错误', untold: null
      },
      {
        name: 'a sign-in the browser store cannot keep',
        act: async ({ store, storage }, credentials) => {
          vi.spyOn(storage, 'setItem').mockRejectedValue(new Error('quota'))
          return store.login(credentials)
        },
        toasts: [], error: '登录失败', untold: '登录失败'
      },
      {
        name: 'an avatar reply without the new address',
        act: async ({ store, client }, credentials) => {
          expect(await store.login(credentials)).toBe(true)
          vi.spyOn(client, 'upload').mockResolvedValue({ success: true, message: '上传成功', data: {} })
          return store.uploadAvatar(new Blob(['x'], { type: 'image/png' }))
        },
        toasts: ['头像上传失败'], error: '头像上传失败', untold: null
      },
      {
        name: 'a sign-in that gets no answer',
        base: async () => `http://127.0.0.1:${await closedPort()}/api/v1`,
        act: async ({ store }, credentials) => store.login(credentials),
        toasts: ['网络连接失败，请检查网络设置'], error: '网络连接失败，请检查网络设置', untold: null
      }
    ]
    for (const { name, base, act, toasts, error, untold } of cases) {
      const credentials = await registered(account().store)
      const parts = account(memoryStorage(), await base?.())
      vi.clearAllMocks()
      expect(await act(parts, credentials), name).toBe(false)
      expect(ElMessage.error.mock.calls.map(([text]) => text), name).toEqual(toasts)
      expect(ElMessage.success, name).not.toHaveBeenCalled()
      expect(parts.store.error, name).toBe(error)
      expect(parts.store.untoldError, name).toBe(untold)
    }
  })

  it('renews an expired token at start and stays signed in', async () => {
    const { store, storage } = account()
    expect(await store.login(await registered(store))).toBe(true)
    const before = await storage.getItem('access_token')
    api.expireAccessTokens()
    const next = account(storage)
    await next.store.initAuth()
    expect(next.store.isLoggedIn).toBe(true)
    expect(await storage.getItem('access_token')).not.toBe(before)
  })

  it('an unreachable server at start or during a renewal keeps the sign-in', async () => {
    const { store, storage } = account()
    expect(await store.login(await registered(store))).toBe(true)
    const stored = Object.fromEntries(storage.map)

    const offline = account(storage, `http://127.0.0.1:${await closedPort()}/api/v1`)
    await offline.store.initAuth()
    expect(offline.store.isLoggedIn).toBe(true)
    expect(Object.fromEntries(storage.map)).toEqual(stored)

    // the access token has run out and the renewal itself gets no answer
    api.expireAccessTokens()
    const { client } = account(storage)
    const deadPort = await closedPort()
    client.getInstance().interceptors.request.use((config) =>
      config.url.includes('/auth/refresh') ? { ...config, baseURL: `http://127.0.0.1:${deadPort}/api/v1` } : config)
    await expect(client.get('/auth/me')).rejects.toThrow()
    expect(Object.fromEntries(storage.map)).toEqual(stored)
  })

  it('offline, signing in and registering each say once that the network failed', async () => {
    const { store } = account(memoryStorage(), `http://127.0.0.1:${await closedPort()}/api/v1`)
    const errors = () => ElMessage.error.mock.calls.map(([text]) => text)
    expect(await store.login({ username: 'ann', password: 'secret1' })).toBe(false)
    expect(errors()).toEqual(['网络连接失败，请检查网络设置'])
    vi.clearAllMocks()
    expect(await store.register({ username: 'ann', email: 'ann@example.test', password: 'secret1' })).toBe(false)
    expect(errors()).toEqual(['网络连接失败，请检查网络设置'])
  })

  it('a renewal the server refuses signs the store out with the stored keys', async () => {
    const { store, storage } = account()
    expect(await store.login(await registered(store))).toBe(true)
    await storage.setItem('refresh_token', 'spent')
    api.expireAccessTokens()
    const next = account(storage)
    await next.store.initAuth()
    expect(next.store.isAuthenticated).toBe(false)
    expect(await storage.getItem('access_token')).toBe(null)
  })

  it('a failed second look-up of the user after sign-in keeps the stored user', async () => {
    const { store, service } = account()
    const credentials = await registered(store)
    const lookUp = vi.spyOn(service, 'getCurrentUser').mockResolvedValue(null)
    expect(await store.login(credentials)).toBe(true)
    expect(lookUp).toHaveBeenCalled()
    expect(store.isLoggedIn).toBe(true)
    expect(store.userName).toBe(credentials.username)
  })

  it('saving the profile without a phone number leaves the stored one alone', async () => {
    const { store, client } = account()
    expect(await store.login(await registered(store))).toBe(true)
    await client.put('/users/profile', { full_name: '小明', email: store.userEmail, phone: '13800000000' })
    const changes = profileChanges({ full_name: '大明', email: store.userEmail, phone: '' })
    expect(changes).not.toHaveProperty('phone')
    expect(await store.updateProfile(changes)).toBe(true)
    expect(store.user).toMatchObject({ full_name: '大明', phone: '13800000000' })
  })

  it('console lines carry no token or password', async () => {
    const lines = []
    for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation((...args) => lines.push(args.map(String).join(' ')))
    const { store, storage } = account()
    const credentials = await registered(store)
    await store.login(credentials)
    api.expireAccessTokens()
    await account(storage).store.initAuth()
    const secrets = [credentials.password, await storage.getItem('access_token'), await storage.getItem('refresh_token')]
    expect(lines.filter((line) => secrets.some((secret) => secret && line.includes(secret)))).toEqual([])
  })
})

describe('service rules', () => {
  it.each([
    [undefined, '登录失败，请检查用户名和密码'],
    [{ status: 401, data: { message: '账号已停用' } }, '账号已停用'],
    [{ status: 401, data: { detail: '密码错误' } }, '密码错误'],
    [{ status: 401, data: {} }, '用户名或密码错误'],
    [{ status: 422, data: {} }, '请求数据格式错误，请检查输入信息'],
    [{ status: 503, data: {} }, '服务器错误，请稍后重试'],
    [{ status: 429, data: { detail: '太频繁' } }, '太频繁']
  ])('a sign-in failure %# reads %s', (response, text) => {
    expect(loginFailureText({ response })).toBe(text)
  })

  it('a sign-in reply without a token fails; one without type and lifetime gets the defaults', async () => {
    const storage = memoryStorage()
    const reply = (data) => ({ getInstance: () => ({ post: async () => ({ data }), get: async () => ({ data: { success: true, data: { id: 1 } } }) }) })
    const bare = new AuthService({ client: reply({ success: true, data: {} }), storage })
    expect(await bare.login({ username: 'a' })).toEqual({ success: false, message: '登录失败：服务器响应异常' })
    const plain = new AuthService({ client: reply({ success: true, data: { access_token: 't', refresh_token: 'r' } }), storage })
    expect((await plain.login({ username: 'a' })).data).toEqual({ access_token: 't', token_type: 'bearer', expires_in: 86400, refresh_token: 'r' })
    expect(await storage.getItem('user_info')).toEqual({ id: 1 })
  })

  it('hasPermission follows the role', () => {
    const { store } = account()
    expect(['read', 'write', 'delete'].map(store.hasPermission)).toEqual([false, false, false])
    store.user = { role: 'user' }
    expect(['read', 'write', 'delete', 'other'].map(store.hasPermission)).toEqual([true, false, false, false])
    store.user = { role: 'admin' }
    expect(store.hasPermission('write')).toBe(true)
  })
})
