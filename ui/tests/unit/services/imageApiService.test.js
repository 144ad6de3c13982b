import { describe, it, expect, beforeAll, afterAll, beforeEach, vi } from 'vitest'
import { ElMessage } from 'element-plus'
import { ImageApiService, MAX_UPLOAD_BYTES } from '@/services/account/imageApiService.js'
import { HttpClient } from '@/services/account/httpClient.js'
import { startWebApi } from '../../../../testing/webapi/server.js'
import { memoryStorage } from './memoryStorage.js'

// Password hashing (and, for the server, 10 MiB uploads) can take seconds on a loaded machine.
vi.setConfig({ testTimeout: 60000, hookTimeout: 60000 })

vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }))

// A client that records each call and answers with the envelope given.
function fakeClient(body = { success: true, data: { id: 1 } }) {
  const calls = []
  const answer = (method) => async (url, ...rest) => {
    calls.push({ method, url, rest })
    if (body instanceof Error) throw body
    return body
  }
  return { calls, get: answer('get'), post: answer('post'), delete: answer('delete'), upload: answer('upload') }
}

const png = (size = 4) => new File([new Uint8Array(size)], 'pic.png', { type: 'image/png' })

beforeEach(() => {
  vi.clearAllMocks()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

describe('getImages query', () => {
  it.each([
    [{}, 'page=1&limit=10'],
    [{ page: 3, limit: 20 }, 'page=3&limit=20'],
    [{ is_public: false }, 'page=1&limit=10&is_public=false'],
    [{ is_public: true, search: '' }, 'page=1&limit=10&is_public=true'],
    [{ sort_order: 'asc', user_id: 7, tags: ['a', 'b'], is_public: false, search: '猫', sort_by: 'size', category: '背景', limit: 5 },
      'page=1&limit=5&category=%E8%83%8C%E6%99%AF&search=%E7%8C%AB&tags=a%2Cb&user_id=7&is_public=false&sort_by=size&sort_order=asc']
  ])('%j sends %s', async (params, query) => {
    const client = fakeClient({ success: true, data: { images: [] } })
    await new ImageApiService(client).getImages(params)
    expect(client.calls[0]).toMatchObject({ method: 'get', url: `/images?${query}` })
  })

  it('returns an unsuccessful envelope as it came', async () => {
    const envelope = { success: false, message: '不行' }
    expect(await new ImageApiService(fakeClient(envelope)).getImages()).toBe(envelope)
  })
})

describe('argument checks before any request', () => {
  it.each([
    ['uploadImage', [null], '文件不能为空'],
    ['uploadImage', [new File(['hi'], 'a.txt', { type: 'text/plain' })], '只能上传图片文件'],
    ['uploadImage', [png(MAX_UPLOAD_BYTES + 1)], '图片大小不能超过10MB'],
    ['getImageById', [''], '图片ID不能为空'],
    ['updateImage', [undefined, { title: 'x' }], '图片ID不能为空'],
    ['deleteImage', [null], '图片ID不能为空'],
    ['batchDeleteImages', [[]], '请选择要删除的图片'],
    ['addImageFromUrl', [''], '图片URL不能为空']
  ])('%s(%j) fails with %s', async (operation, args, text) => {
    const client = fakeClient()
    await expect(new ImageApiService(client)[operation](...args)).rejects.toThrow(text)
    expect(client.calls).toHaveLength(0)
    expect(ElMessage.error).toHaveBeenCalledWith(text)
  })

  it('getImageInfoFromUrl fails without a toast', async () => {
    await expect(new ImageApiService(fakeClient()).getImageInfoFromUrl('')).rejects.toThrow('图片URL不能为空')
    expect(ElMessage.error).not.toHaveBeenCalled()
  })
})

describe('what is sent', () => {
  it('uploads a file of exactly the limit with only the given fields, in order', async () => {
    const client = fakeClient()
    const file = png(MAX_UPLOAD_BYTES)
    await new ImageApiService(client).uploadImage(file, { tags: ['x', 'y'], title: '标题', category: '', visibility: 'private' })
    const form = client.calls[0].rest[0]
    expect(client.calls[0]).toMatchObject({ method: 'upload', url: '/images' })
    expect([...form.keys()]).toEqual(['file', 'visibility', 'title', 'tags'])
    expect(form.get('tags')).toBe('x,y')
    expect(ElMessage.success).toHaveBeenCalledWith('图片上传成功！')
  })

  it('updateImage sends only the non-empty changes', async () => {
    const client = fakeClient()
    await new ImageApiService(client).updateImage(5, { title: '', category: '图标', description: undefined, tags: ['a'] })
    expect(client.calls[0]).toMatchObject({ url: '/images/update', rest: [{ image_id: 5, category: '图标', tags: 'a' }] })
    expect(Object.keys(client.calls[0].rest[0])).toEqual(['image_id', 'category', 'tags'])
  })

  it('URL-encodes ids in paths', async () => {
    const client = fakeClient({ success: true, data: {} })
    const service = new ImageApiService(client)
    await service.getImageById('a/../b?c')
    await service.deleteImage('1 2')
    expect(client.calls.map((c) => c.url)).toEqual(['/images/a%2F..%2Fb%3Fc', '/images/1%202'])
  })

  it('fills the defaults of network images and icons', async () => {
    const client = fakeClient()
    const service = new ImageApiService(client)
    await service.addImageFromUrl('https://x.test/a.png')
    await service.uploadSvgIcon(new File(['<svg/>'], 'i.svg', { type: 'image/svg+xml' }), { title: 'i' })
    expect(client.calls[0].rest[0]).toMatchObject({ url: 'https://x.test/a.png', category: '网络图片', visibility: 'public' })
    expect(client.calls[1]).toMatchObject({
      url: '/images/icons', rest: [{ svg_content: '<svg/>', filename: 'icon.svg', category: 'SVG图标', visibility: 'public', title: 'i' }]
    })
  })

  it('batch delete tells the count', async () => {
    const client = fakeClient({ success: true })
    await new ImageApiService(client).batchDeleteImages([1, 2, 3])
    expect(client.calls[0].rest[0]).toEqual({ image_ids: [1, 2, 3] })
    expect(ElMessage.success).toHaveBeenCalledWith('成功删除 3 张图片！')
  })

  it('an unsuccessful envelope fails with its message, else the failure text', async () => {
    await expect(new ImageApiService(fakeClient({ success: false, message: '配额已满' })).addImageFromUrl('https://x.test/a.png')).rejects.toThrow('配额已满')
    await expect(new ImageApiService(fakeClient({ success: true })).updateImage(1, {})).rejects.toThrow('图片更新失败')
    expect(ElMessage.error.mock.calls).toEqual([['配额已满'], ['图片更新失败']])
  })
})

describe('local helpers', () => {
  const service = new ImageApiService(fakeClient())

  it.each([
    ['https://x.test/a/b/photo.png?x=1', 'photo.png'],
    ['https://x.test/a/b/photo', 'photo.jpg'],
    ['https://x.test/', 'image.jpg'],
    ['not an address', 'image.jpg']
  ])('getFileNameFromUrl(%s) gives %s', (url, name) => {
    expect(service.getFileNameFromUrl(url)).toBe(name)
  })

  it.each([
    ['', false],
    ['ftp://x.test/a.png', false],
    ['https://x.test/a.pdf', false],
    ['https://x.test/a.PNG?w=10', true],
    ['http://x.test/a.webp', true]
  ])('validateImageUrl(%j) gives %s', async (url, valid) => {
    const client = fakeClient({ success: true, data: { format: 'PNG' } })
    expect(await new ImageApiService(client).validateImageUrl(url)).toBe(valid)
    expect(client.calls).toHaveLength(valid ? 1 : 0)
  })

  it('getImagePreviewUrl prefers the thumbnail', () => {
    expect(service.getImagePreviewUrl({ url: 'u', thumbnail_url: 't' })).toBe('t')
    expect(service.getImagePreviewUrl({ url: 'u' })).toBe('u')
    expect(service.getImagePreviewUrl({ url: 'u', thumbnail_url: 't' }, 'full')).toBe('u')
  })
})

describe('against the loopback web API', () => {
  let api, service, client
  beforeAll(async () => {
    api = await startWebApi()
    client = new HttpClient({ baseURL: api.apiBase, storage: memoryStorage() })
    await client.post('/auth/register', { username: 'pic', email: 'pic@example.test', password: 'secret-pass' })
    const { data } = await client.post('/auth/login', { username: 'pic', password: 'secret-pass' })
    await client.storage.setItem('access_token', data.access_token)
    service = new ImageApiService(client)
  })
  afterAll(() => api.close())

  it('uploads an image and finds it in the listing', async () => {
    const bytes = Uint8Array.from(Buffer.from('89504e470d0a1a0a0000000d4948445200000010000000200806000000', 'hex'))
    const record = await service.uploadImage(new File([bytes], '小猫.png', { type: 'image/png' }), { title: '小猫', tags: ['猫'], category: '背景' })
    expect(record).toMatchObject({ title: '小猫', width: 16, height: 32, category: '背景' })
    const listing = await service.getImages({ category: '背景', tags: '猫' })
    expect(listing.data.images.map((i) => i.id)).toEqual([record.id])
    const info = await service.getImageInfoFromUrl(record.url)
    expect(info).toMatchObject({ format: 'PNG', width: 16, height: 32 })
    await service.deleteImage(record.id)
    expect((await service.getImages()).data.images).toEqual([])
  })

  it('falls back to the built-in categories when the server is unreachable', async () => {
    const gone = await startWebApi()
    await gone.close()
    const offline = new ImageApiService(new HttpClient({ baseURL: gone.apiBase, storage: memoryStorage() }))
    expect(await offline.getCategories()).toEqual(['默认', '图标', '背景', '组件', '其他'])
  })
})
