import { describe, it, expect, beforeAll, afterAll, vi } from 'vitest'
import 'fake-indexeddb/auto'
import { startWebApi } from '../../../../testing/webapi/server.js'
import { HttpClient } from '@/services/account/httpClient.js'
import { ImageApiService } from '@/services/account/imageApiService.js'
import {
  ALL_CATEGORY, adjustImage, categoriesOf, deletableIds, filterImages, formatSize, loadAllImages, pictureOf, uploaderOf, visibilityTag
} from '@/views/ResourceManager/resourceRows.js'
import { barColour, countPercent, formatSize as cacheSize, shortUrl, storagePercent } from '@/views/ImageCacheManager/cacheDisplay.js'
import { avatarProblem, registerRules } from '@/components/account/AuthDialog/authRules.js'
import { forgetSignIn, loadRememberedName, rememberName, SAVED_CREDENTIALS_KEY } from '@/components/account/AuthDialog/rememberedSignIn.js'
import { memoryStorage } from '../services/memoryStorage.js'

vi.setConfig({ testTimeout: 120000, hookTimeout: 60000 })
vi.mock('element-plus', () => ({ ElMessage: { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() } }))

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000030806000000', 'hex')

describe('the resource manager against the loopback web API', () => {
  let api, images
  beforeAll(async () => {
    api = await startWebApi()
    const storage = memoryStorage()
    const client = new HttpClient({ baseURL: api.apiBase, storage })
    await client.post('/auth/register', { username: 'painter', email: 'painter@example.test', password: 'secret1' })
    const { data } = await client.post('/auth/login', { username: 'painter', password: 'secret1' })
    await storage.setItem('access_token', data.access_token)
    images = new ImageApiService(client)
    vi.spyOn(console, 'log').mockImplementation(() => {})
    for (let i = 0; i < 130; i++) {
      const file = new File([PNG], `pic-${i}.png`, { type: 'image/png' })
      await images.uploadImage(file, { category: i % 2 ? '背景' : '图标', title: `图${i}`, visibility: 'public' })
    }
  })
  afterAll(() => api.close())

  it('reads every page of the library, newest first, past the first 100', async () => {
    const all = await loadAllImages((params) => images.getImages(params))
    expect(all).toHaveLength(130)
    expect(all[0].title).toBe('图129')
    expect(categoriesOf(all)).toEqual([ALL_CATEGORY, '背景', '图标'])
  })

  it('a batch delete takes only the selected images the filter still shows', async () => {
    const all = await loadAllImages((params) => images.getImages(params))
    const rows = filterImages(all, { category: '背景' })
    const selected = [all.find((i) => i.category === '图标').id, rows[0].id, rows[1].id]
    const ids = deletableIds(selected, rows)
    expect(ids).toEqual([rows[0].id, rows[1].id])
    await images.batchDeleteImages(ids)
    const left = await loadAllImages((params) => images.getImages(params))
    expect(left).toHaveLength(128)
    expect(left.some((i) => i.id === selected[0])).toBe(true)
  })
})

describe('resource rows', () => {
  it('fills the gaps of a server record', () => {
    expect(adjustImage({ id: 7, original_name: 'a.png' })).toMatchObject({
      id: '7', title: '未命名', filename: 'a.png', name: '未命名', category: '未分类', visibility: 'private', fromApi: true
    })
  })

  it('search ignores case and looks at title, filename and category', () => {
    const rows = filterImages([adjustImage({ id: 1, filename: 'LOGO.png' }), adjustImage({ id: 2, title: 'x', filename: 'y.jpg' })], { search: 'png' })
    expect(rows.map((r) => r.id)).toEqual(['1'])
  })

  it.each([[1023, '1023 B'], [1536, '1.50 KB'], [1048576, '1.00 MB']])('%d bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text)
  })

  it('tags, uploaders and pictures', () => {
    expect(['public', 'private', 'x'].map((v) => visibilityTag(v).text)).toEqual(['公开', '私有', '未设置'])
    expect(uploaderOf({ fromApi: true })).toBe('API用户')
    expect(uploaderOf({ uploaded_by_username: 'ann' })).toBe('ann')
    const svg = pictureOf({ svgContent: '<svg onload="alert(1)"></svg>' })
    expect(svg.startsWith('data:image/svg+xml;charset=utf-8,')).toBe(true)
    expect(svg).not.toContain('<svg')
  })
})

describe('image cache display', () => {
  it.each([
    [{ totalItems: 1000, totalSizeMB: '12.00' }, 100, '#f56c6c'],
    [{ totalItems: 400, totalSizeMB: '1.00' }, 40, '#67c23a'],
    [{ totalItems: 650, totalSizeMB: '0.00' }, 65, '#e6a23c']
  ])('count use of %o', (stats, percent, colour) => {
    expect(countPercent(stats)).toBe(percent)
    expect(barColour(countPercent(stats))).toBe(colour)
  })

  it('sizes, storage use and addresses', () => {
    expect(cacheSize(1536)).toBe('1.5 KB')
    expect(storagePercent({ totalSizeMB: '250.00' })).toBe(100)
    expect(shortUrl('a'.repeat(50))).toBe('a'.repeat(50))
    expect(shortUrl('a'.repeat(51))).toBe(`${'a'.repeat(47)}...`)
  })
})

describe('account forms', () => {
  const failures = async (rules, field, value) => {
    const messages = []
    for (const rule of rules[field]) {
      if (rule.required && !value) messages.push(rule.message)
      else if (rule.pattern && value && !rule.pattern.test(value)) messages.push(rule.message)
      else if (rule.min !== undefined && value && (value.length < rule.min || (rule.max !== undefined && value.length > rule.max))) messages.push(rule.message)
      else if (rule.validator) await new Promise((resolve) => rule.validator(rule, value, (error) => { if (error) messages.push(error.message); resolve() }))
    }
    return messages
  }

  it.each([
    ['username', 'ab', '用户名长度为3-20个字符'],
    ['username', 'a-b-c', '用户名只能包含字母、数字和下划线'],
    ['password', 'abcdef', '密码必须包含字母和数字'],
    ['password', 'ab1', '密码长度为6-20个字符']
  ])('registration %s %s fails with %s', async (field, value, message) => {
    expect(await failures(registerRules({}), field, value)).toContain(message)
  })

  it('the confirmation must match the password', async () => {
    const form = { password: 'abc123' }
    expect(await failures(registerRules(form), 'confirmPassword', 'abc124')).toEqual(['两次输入的密码不一致'])
    expect(await failures(registerRules(form), 'confirmPassword', 'abc123')).toEqual([])
  })

  it.each([
    [{ type: 'text/plain', size: 10 }, '只能上传图片文件'],
    [{ type: 'image/png', size: 5 * 1024 * 1024 }, '图片大小不能超过5MB'],
    [{ type: 'image/png', size: 4.9 * 1024 * 1024 }, null]
  ])('avatar %o', (file, problem) => {
    expect(avatarProblem(file)).toBe(problem)
  })
})

describe('remembered sign-in', () => {
  const storage = () => {
    const map = new Map()
    return { map, getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, v), removeItem: (k) => map.delete(k) }
  }

  it('keeps the name only, and rewrites an older entry without its password', () => {
    const s = storage()
    rememberName('ann', s)
    expect(JSON.parse(s.getItem(SAVED_CREDENTIALS_KEY))).toEqual({ username: 'ann' })
    s.setItem(SAVED_CREDENTIALS_KEY, JSON.stringify({ username: 'bob', password: 'secret1' }))
    expect(loadRememberedName(s)).toEqual({ username: 'bob' })
    expect(s.getItem(SAVED_CREDENTIALS_KEY)).toBe('{"username":"bob"}')
  })

  it('an entry that is not JSON removes both keys', () => {
    const s = storage()
    rememberName('ann', s)
    s.setItem(SAVED_CREDENTIALS_KEY, '{nope')
    vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(loadRememberedName(s)).toBe(null)
    expect(s.map.size).toBe(0)
    forgetSignIn(s)
  })
})
