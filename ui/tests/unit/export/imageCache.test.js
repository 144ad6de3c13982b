import { describe, it, expect, beforeEach, afterAll, vi } from 'vitest'
import 'fake-indexeddb/auto'
import { IDBFactory } from 'fake-indexeddb'
import { memoryStore } from '../support/memoryStore.js'

const { ComponentDatabaseService, componentDatabaseService, MAX_CACHE_SIZE } = await import('@/services/registry/componentDatabaseService')
const { ImageCacheStore } = await import('@/services/account/imageCacheStore')
const { ImageCacheService, bytesToBase64 } = await import('@/services/account/imageCacheService')

afterAll(() => componentDatabaseService.initialize())

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory()
  localStorage.clear()
  vi.useRealTimers()
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

async function openDatabase() {
  const db = new ComponentDatabaseService(memoryStore(), new ImageCacheStore())
  await db.initialize()
  return db
}

const reply = (bytes, { status = 200, type = 'cors', contentType = 'image/png' } = {}) => ({
  ok: status >= 200 && status < 300,
  status,
  statusText: status === 200 ? 'OK' : 'Forbidden',
  type,
  headers: new Headers(contentType ? { 'content-type': contentType } : {}),
  arrayBuffer: async () => new Uint8Array(bytes).buffer
})

// Answers by address and mode; anything unlisted fails as a blocked request.
function fakeFetch(table) {
  const calls = []
  const fetcher = vi.fn(async (address, init) => {
    calls.push([address, init.mode])
    const answer = table[`${init.mode} ${address}`]
    if (!answer) throw new TypeError('Failed to fetch')
    return typeof answer === 'function' ? answer() : answer
  })
  fetcher.calls = calls
  return fetcher
}

describe('isNetworkImage', () => {
  const service = new ImageCacheService({ database: {} })
  it.each([
    ['https://a.test/x/LOGO.PNG?size=2', true],
    ['http://a.test/a.jpeg', true],
    ['https://a.test/a.svg', true],
    ['https://a.test/a.png#top', false],
    ['ftp://a.test/a.png', false],
    ['https://a.test/page.html', false],
    ['   ', false],
    [42, false]
  ])('%j is %s', (url, expected) => expect(service.isNetworkImage(url)).toBe(expected))
})

describe('generateSafeFilename', () => {
  const service = new ImageCacheService({ database: {} })
  it.each([
    ['https://a.test/img/Photo.JPG', 1, 'Photo.JPG'],
    ['https://a.test/img/my%20pic(1).png', 1, 'my_20pic_1_.png'],
    [`https://a.test/${'a'.repeat(80)}.gif`, 1, `${'a'.repeat(50)}.gif`],
    ['https://a.test/dir/', 3, 'image.jpg'],
    ['https://a.test/%E5%9B%BE.webp', 2, '_E5_9B_BE.webp'],
    ['https://a.test/.png', 4, 'image.png'],
    ['https://a.test/@.png', 5, 'image_5.png'],
    ['not a url', 7, 'image_7.jpg']
  ])('%s at %i gives %s', (url, index, expected) => expect(service.generateSafeFilename(url, index)).toBe(expected))
})

describe('the store', () => {
  it('keeps entries in IndexedDB across page loads, in insertion order', async () => {
    const first = await openDatabase()
    const { id: a } = await first.saveImageCache({ url: 'u1', filename: 'a.png', data: 'AA', size: 2, mimeType: 'image/png' })
    await first.saveImageCache({ url: 'u2', filename: 'b.png', data: 'BB', size: 3, id: 'given', created_at: 5 })
    const again = await openDatabase()
    const entries = await again.getAllImageCaches()
    expect(entries.map((e) => e.id)).toEqual([a, 'given'])
    expect(entries[1]).toMatchObject({ url: 'u2', created_at: 5, mimeType: '' })
    expect(Object.keys(entries[0])).toEqual(['id', 'url', 'filename', 'data', 'size', 'mimeType', 'created_at', 'accessed_at'])
    expect(await again.deleteImageCache('given')).toEqual({ success: true })
    expect(await again.deleteImageCache('given')).toEqual({ success: false })
    expect((await (await openDatabase()).getAllImageCaches()).map((e) => e.id)).toEqual([a])
    expect(localStorage.length).toBe(0)
  })

  it('moves an earlier local-storage cache over once', async () => {
    localStorage.setItem('orvane-image-cache', JSON.stringify([
      { id: 'old', url: 'u', filename: 'f.png', data: 'QQ==', size: 1, created_at: 3, accessed_at: 4 },
      { url: 'no-id', filename: 'g.png', data: 'QQ==', size: 1 }
    ]))
    const db = await openDatabase()
    expect(localStorage.getItem('orvane-image-cache')).toBeNull()
    const entries = await (await openDatabase()).getAllImageCaches()
    expect(entries.map((e) => e.url)).toEqual(['u', 'no-id'])
    expect(entries[0]).toMatchObject({ id: 'old', created_at: 3, accessed_at: 4, mimeType: '' })
    expect(entries[1].id).toMatch(/^[0-9a-f-]{36}$/)
    expect(await db.getImageCache('old')).toMatchObject({ filename: 'f.png' })
  })

  it('an unreadable earlier cache is dropped with a console line', async () => {
    localStorage.setItem('orvane-image-cache', '{')
    const db = await openDatabase()
    expect(await db.getAllImageCaches()).toEqual([])
    expect(console.error).toHaveBeenCalledWith('加载图片缓存失败:', expect.anything())
    expect(localStorage.getItem('orvane-image-cache')).toBeNull()
  })

  it('a refused write keeps the change for this run', async () => {
    const store = new ImageCacheStore()
    const db = new ComponentDatabaseService(memoryStore(), store)
    await db.initialize()
    vi.spyOn(store, 'put').mockRejectedValueOnce(new Error('QuotaExceededError'))
    await db.saveImageCache({ url: 'u', filename: 'f', data: 'x', size: 1 })
    expect(console.error).toHaveBeenCalledWith('保存图片缓存失败:', expect.any(Error))
    expect(await db.getAllImageCaches()).toHaveLength(1)
  })

  it('statistics of an empty cache have no oldest or newest entry', async () => {
    expect(await (await openDatabase()).getImageCacheStats()).toEqual({ totalItems: 0, totalSize: 0 })
  })

  it.each([
    ['1001 entries', 1001, () => 1, 800],
    ['over the byte limit', 10, () => MAX_CACHE_SIZE / 5, 4]
  ])('cleans %s down, least recently used first', async (_, count, sizeOf, remaining) => {
    const db = await openDatabase()
    vi.useFakeTimers({ toFake: ['Date'] })
    for (let i = 0; i < count; i += 1) {
      // the newest saves are the least recently used
      vi.setSystemTime(10_000_000 - i)
      db.enterImage({ id: `e${i}`, url: `u${i}`, filename: 'f', data: '', size: sizeOf(i), mimeType: '', created_at: i, accessed_at: Date.now() })
    }
    vi.useRealTimers()
    const { cleaned, remainingItems } = await db.cleanupImageCache()
    expect([cleaned, remainingItems]).toEqual([count - remaining, remaining])
    const kept = (await db.getAllImageCaches()).map((e) => e.id)
    expect(kept).toEqual(Array.from({ length: remaining }, (_, i) => `e${i}`))
  })
})

describe('processImages', () => {
  const PNG = [137, 80, 78, 71]

  async function serviceWith(table, relayPrefixes = []) {
    const database = await openDatabase()
    const fetcher = fakeFetch(table)
    return { database, fetcher, service: new ImageCacheService({ database, fetcher, relayPrefixes }) }
  }

  it('an empty list returns at once without touching the cache', async () => {
    const database = { findImageCacheByUrl: vi.fn(), cleanupImageCache: vi.fn() }
    const service = new ImageCacheService({ database })
    expect(await service.processImages([])).toEqual({ success: true, totalImages: 0, cachedCount: 0, downloadedCount: 0, images: [], mapping: {} })
    expect(database.findImageCacheByUrl).not.toHaveBeenCalled()
    expect(database.cleanupImageCache).not.toHaveBeenCalled()
  })

  it('downloads once, then answers from the cache and renews the access time', async () => {
    const url = 'https://a.test/logo.png'
    const { service, fetcher, database } = await serviceWith({ [`cors ${url}`]: reply(PNG) })
    const progress = []
    const first = await service.processImages([url], (text) => progress.push(text))
    expect(first).toMatchObject({ totalImages: 1, cachedCount: 0, downloadedCount: 1, successCount: 1, mapping: { [url]: './src/assets/images/logo.png' } })
    expect(first.images[0]).toMatchObject({ success: true, cached: false, filename: 'logo.png', data: bytesToBase64(new Uint8Array(PNG)), size: 4 })
    expect(progress).toEqual([`正在处理图片 1/1: ${url}...`])
    const [entry] = await database.getAllImageCaches()
    expect(entry).toMatchObject({ url, mimeType: 'image/png', size: 4 })
    const before = entry.accessed_at
    await new Promise((r) => setTimeout(r, 5))
    const second = await service.processImages([url])
    expect(second).toMatchObject({ cachedCount: 1, downloadedCount: 0, mapping: first.mapping })
    expect(second.images[0].cached).toBe(true)
    expect((await database.getAllImageCaches())[0].accessed_at).toBeGreaterThan(before)
    expect(fetcher).toHaveBeenCalledTimes(1)
  })

  it('falls back through no-cors and the relays in order', async () => {
    const url = 'https://b.test/p.jpg'
    const relay = 'https://relay.test/?u='
    const { service, fetcher } = await serviceWith({
      [`cors ${url}`]: reply([], { status: 403 }),
      [`no-cors ${url}`]: reply([], { type: 'opaque' }),
      [`cors ${relay}${encodeURIComponent(url)}`]: reply([1, 2, 3], { contentType: null })
    }, ['https://down.test/', relay])
    const result = await service.processImages([url])
    expect(fetcher.calls).toEqual([
      [url, 'cors'], [url, 'no-cors'], [`https://down.test/${encodeURIComponent(url)}`, 'cors'], [`${relay}${encodeURIComponent(url)}`, 'cors']
    ])
    expect(result.images[0]).toMatchObject({ success: true, filename: 'p.jpg', size: 3 })
  })

  it('keeps the address when every way fails', async () => {
    const url = 'https://c.test/x.png'
    const { service } = await serviceWith({ [`cors ${url}`]: reply([], { status: 403 }) })
    const result = await service.processImages([url])
    expect(result).toMatchObject({ successCount: 0, downloadedCount: 0, mapping: {} })
    expect(result.images[0]).toEqual({
      success: false, cached: false, originalUrl: url, localPath: url, error: '下载失败: HTTP 403: Forbidden (CORS限制)'
    })
  })

  it('callers asking for one address at once share one download', async () => {
    const url = 'https://d.test/y.png'
    let release
    const gate = new Promise((r) => { release = r })
    const { service, fetcher } = await serviceWith({ [`cors ${url}`]: () => gate.then(() => reply(PNG)) })
    const a = service.downloadAndCacheImage(url)
    const b = service.downloadAndCacheImage(url)
    release()
    const [ra, rb] = await Promise.all([a, b])
    expect(ra).toBe(rb)
    expect(fetcher).toHaveBeenCalledTimes(1)
    expect(service.downloadQueue.size).toBe(0)
  })
})

describe('bytesToBase64', () => {
  it('matches a one-piece conversion across slice borders', () => {
    const bytes = Uint8Array.from({ length: 20000 }, (_, i) => (i * 7) % 256)
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'))
  })
})
