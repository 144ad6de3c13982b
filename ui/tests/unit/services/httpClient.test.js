import 'fake-indexeddb/auto'
import { describe, it, expect, beforeAll, afterAll, beforeEach, vi } from 'vitest'
import axios from 'axios'
import { ElMessage } from 'element-plus'
import { HttpClient, getErrorMessage } from '@/services/account/httpClient.js'
import { startWebApi } from '../../../../testing/webapi/server.js'
import { memoryStorage } from './memoryStorage.js'
import { indexedDBStorage } from '@/services/project/indexedDBStorage.js'

// Password hashing (and, for the server, 10 MiB uploads) can take seconds on a loaded machine.
vi.setConfig({ testTimeout: 60000, hookTimeout: 60000 })

vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }))

const reply = (status, data) => ({ response: { status, data } })

describe('getErrorMessage', () => {
  it.each([
    [reply(400, { message: '名字太长' }), '名字太长'],
    [reply(500, { message: '', detail: 'x' }), 'x'],
    [reply(500, { detail: 'x' }), 'x'],
    [reply(502, 'upstream down'), 'upstream down'],
    [reply(404, ''), '请求的资源不存在'],
    [reply(400), '请求参数错误'],
    [reply(401), '认证失败，请重新登录'],
    [reply(403), '没有权限执行此操作'],
    [reply(422, { message: '' }), '请求数据格式错误'],
    [reply(429), '请求过于频繁，请稍后重试'],
    [reply(500, {}), '服务器内部错误'],
    [reply(502), '网关错误'],
    [reply(503), '服务暂时不可用'],
    [reply(418), '请求失败 (418)'],
    [{ message: 'Network Error' }, '请求失败 (Network Error)']
  ])('%j gives %s', (error, text) => {
    expect(getErrorMessage(error)).toBe(text)
  })
})

describe('request shaping', () => {
  function recordingClient(storage = memoryStorage({ access_token: 'tok' })) {
    const client = new HttpClient({ baseURL: 'https://api.test/api/v1', storage })
    const seen = []
    client.getInstance().defaults.adapter = async (config) => {
      seen.push(config)
      return { data: { success: true }, status: 200, statusText: 'OK', headers: {}, config }
    }
    return { client, seen }
  }

  it('sends the bearer token only to the web API origin', async () => {
    const { client, seen } = recordingClient()
    await client.get('/images')
    await client.get('https://api.test/other')
    await client.get('https://elsewhere.test/api/v1/images')
    await client.get('http://api.test/api/v1/images')
    expect(seen.map((c) => c.headers.Authorization)).toEqual(['Bearer tok', 'Bearer tok', undefined, undefined])
  })

  it('sends no Authorization header without a stored token', async () => {
    const { client, seen } = recordingClient(memoryStorage())
    await client.post('/x', { a: 1 })
    expect(seen[0].headers.Authorization).toBeUndefined()
    expect(seen[0].headers['Content-Type']).toBe('application/json')
    expect(seen[0].timeout).toBe(30000)
  })

  it('upload keeps the caller headers and replaces only the content type', async () => {
    const { client, seen } = recordingClient()
    await client.upload('/images', new FormData(), { headers: { 'X-Trace': '7', 'Content-Type': 'text/plain' }, params: { a: 1 } })
    expect(seen[0].headers['X-Trace']).toBe('7')
    expect(seen[0].headers['Content-Type']).toBe('multipart/form-data')
    expect(seen[0].params).toEqual({ a: 1 })
  })

  it('rejects without a request when the store cannot be read', async () => {
    const { client, seen } = recordingClient({ getItem: () => Promise.reject(new Error('Failed to get item: access_token')) })
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    await expect(client.get('/x')).rejects.toThrow('Failed to get item: access_token')
    expect(seen).toHaveLength(0)
    expect(log).toHaveBeenCalledWith('❌ Request Error:', 'Failed to get item: access_token')
    expect(ElMessage.error).not.toHaveBeenCalled()
    log.mockRestore()
  })
})

describe('against the loopback web API', () => {
  let api, unauthorized
  const onUnauthorized = () => { unauthorized++ }

  beforeAll(async () => {
    api = await startWebApi()
    window.addEventListener('auth:unauthorized', onUnauthorized)
  })
  afterAll(async () => {
    window.removeEventListener('auth:unauthorized', onUnauthorized)
    await api.close()
  })
  beforeEach(() => {
    unauthorized = 0
    vi.clearAllMocks()
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })

  let serial = 0
  async function signedIn() {
    const storage = memoryStorage()
    const client = new HttpClient({ baseURL: api.apiBase, storage })
    const username = `user${++serial}`
    await client.post('/auth/register', { username, email: `${username}@example.test`, password: 'secret-pass' })
    const { data } = await client.post('/auth/login', { username, password: 'secret-pass' })
    await storage.setItem('access_token', data.access_token)
    await storage.setItem('refresh_token', data.refresh_token)
    await storage.setItem('user_info', data.user)
    return { client, storage, tokens: data }
  }

  // Counts the renewals that reach the server.
  function countRefreshes(client) {
    const count = { n: 0 }
    client.getInstance().interceptors.request.use((config) => {
      if (config.url.includes('/auth/refresh')) count.n++
      return config
    })
    return count
  }

  it('a 401 on sign-in starts no renewal and shows no toast', async () => {
    const { client, storage } = await signedIn()
    const refreshes = countRefreshes(client)
    await expect(client.post('/auth/login', { username: 'nobody', password: 'wrong-pass' })).rejects.toMatchObject({ response: { status: 401 } })
    expect(refreshes.n).toBe(0)
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(await storage.getItem('access_token')).not.toBeNull()
  })

  it('a 401 on the renewal itself ends the sign-in without a further renewal', async () => {
    const { client, storage } = await signedIn()
    await storage.setItem('refresh_token', 'spent')
    api.expireAccessTokens()
    const refreshes = countRefreshes(client)
    await expect(client.get('/auth/me')).rejects.toMatchObject({ response: { status: 401 } })
    expect(refreshes.n).toBe(1)
    expect([...storage.map.keys()]).toEqual([])
    expect(ElMessage.warning).toHaveBeenCalledWith('登录已过期，请重新登录')
    expect(unauthorized).toBe(1)
  })

  it('a 401 without a stored refresh token clears the three keys and tells the UI', async () => {
    const { client, storage } = await signedIn()
    await storage.removeItem('refresh_token')
    api.expireAccessTokens()
    await expect(client.get('/auth/me')).rejects.toMatchObject({ response: { status: 401 } })
    expect(storage.map.size).toBe(0)
    expect(unauthorized).toBe(1)
    expect(ElMessage.error).not.toHaveBeenCalled()
  })

  it('after a renewal the failed request still fails and the next one carries the new token', async () => {
    const { client, storage, tokens } = await signedIn()
    api.expireAccessTokens()
    await expect(client.get('/auth/me')).rejects.toMatchObject({ response: { status: 401 } })
    const renewed = await storage.getItem('access_token')
    expect(renewed).not.toBe(tokens.access_token)
    expect(await storage.getItem('refresh_token')).not.toBe(tokens.refresh_token)
    expect((await client.get('/auth/me')).data.username).toMatch(/^user/)
    expect(unauthorized).toBe(0)
    expect(ElMessage.warning).not.toHaveBeenCalled()
  })

  it('requests failing together share one renewal', async () => {
    const { client, storage } = await signedIn()
    api.expireAccessTokens()
    const refreshes = countRefreshes(client)
    const results = await Promise.allSettled([client.get('/auth/me'), client.get('/auth/verify'), client.get('/auth/me')])
    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected', 'rejected'])
    expect(refreshes.n).toBe(1)
    expect(unauthorized).toBe(0)
    expect((await client.get('/auth/verify')).success).toBe(true)
    expect(await storage.getItem('user_info')).not.toBeNull()
  })

  it('a 401 that arrives after another request renewed the sign-in starts no second renewal', async () => {
    const { client } = await signedIn()
    api.expireAccessTokens()
    const refreshes = countRefreshes(client)
    const instance = client.getInstance()
    const transport = axios.getAdapter(instance.defaults.adapter)
    let openGate
    const gate = new Promise((resolve) => { openGate = resolve })
    // The late request leaves with the old token and is answered only after
    // the first one has renewed the sign-in.
    instance.defaults.adapter = async (config) => {
      if (config.url === '/auth/verify') await gate
      return transport(config)
    }
    const late = client.get('/auth/verify')
    await expect(client.get('/auth/me')).rejects.toMatchObject({ response: { status: 401 } })
    openGate()
    await expect(late).rejects.toMatchObject({ response: { status: 401 } })
    expect(refreshes.n).toBe(1)
    expect((await client.get('/auth/verify')).success).toBe(true)
  })

  it('renews through the browser-side store by default and clears it when renewal fails', async () => {
    const { storage: seed } = await signedIn()
    for (const [key, value] of seed.map) await indexedDBStorage.setItem(key, value)
    const client = new HttpClient({ baseURL: api.apiBase })
    api.expireAccessTokens()
    await expect(client.get('/auth/me')).rejects.toMatchObject({ response: { status: 401 } })
    expect(await indexedDBStorage.getItem('access_token')).not.toBe(seed.map.get('access_token'))
    expect((await client.get('/auth/me')).success).toBe(true)

    await indexedDBStorage.setItem('refresh_token', 'spent')
    api.expireAccessTokens()
    await expect(client.get('/auth/me')).rejects.toBeTruthy()
    for (const key of ['access_token', 'refresh_token', 'user_info']) expect(await indexedDBStorage.getItem(key)).toBeNull()
    expect(unauthorized).toBe(1)
  })

  it('shows the server message for other failures and the network text when nothing answers', async () => {
    const { client } = await signedIn()
    await expect(client.get('/images/999')).rejects.toMatchObject({ response: { status: 404 } })
    expect(ElMessage.error).toHaveBeenLastCalledWith('图片不存在')
    const closed = await startWebApi()
    await closed.close()
    const offline = new HttpClient({ baseURL: closed.apiBase, storage: memoryStorage() })
    await expect(offline.get('/images')).rejects.toBeTruthy()
    expect(ElMessage.error).toHaveBeenLastCalledWith('网络连接失败，请检查网络设置')
  })

  it('never writes a token or a body to the console', async () => {
    const { client, tokens } = await signedIn()
    api.expireAccessTokens()
    await client.get('/auth/me').catch(() => {})
    await client.post('/auth/login', { username: 'x', password: 'a-password' }).catch(() => {})
    const written = JSON.stringify(console.error.mock.calls)
    expect(written).not.toContain(tokens.access_token)
    expect(written).not.toContain(tokens.refresh_token)
    expect(written).not.toContain('a-password')
    expect(written).toContain('/auth/me')
  })
})
