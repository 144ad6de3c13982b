// @vitest-environment node
import { describe, it, expect, beforeAll, afterAll, vi } from 'vitest'
import crypto from 'node:crypto'
import { startWebApi } from '../../../../testing/webapi/server.js'

// Password hashing (and, for the server, 10 MiB uploads) can take seconds on a loaded machine.
vi.setConfig({ testTimeout: 60000, hookTimeout: 60000 })

const PNG_2x3 = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000030806000000', 'hex')

let api
beforeAll(async () => { api = await startWebApi() })
afterAll(() => api.close())

async function call(method, path, { body, token, form } = {}) {
  const headers = token ? { Authorization: `Bearer ${token}` } : {}
  if (body !== undefined) headers['Content-Type'] = 'application/json'
  const res = await fetch(api.apiBase + path, { method, headers, body: form ?? (body === undefined ? undefined : JSON.stringify(body)) })
  return { status: res.status, ...(await res.json()) }
}

async function signUp(username) {
  await call('POST', '/auth/register', { body: { username, email: `${username}@example.test`, password: 'secret-pass' } })
  const { data } = await call('POST', '/auth/login', { body: { username, password: 'secret-pass' } })
  return data
}

function imageForm(bytes = PNG_2x3, type = 'image/png', fields = {}) {
  const form = new FormData()
  form.append('file', new Blob([bytes], { type }), 'pic.png')
  for (const [k, v] of Object.entries(fields)) form.append(k, v)
  return form
}

describe('accounts', () => {
  it('has no built-in user', async () => {
    const fresh = await startWebApi()
    for (const username of ['admin', 'user', 'test']) {
      const res = await fetch(`${fresh.apiBase}/auth/login`, {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username, password: username })
      })
      expect(res.status).toBe(401)
    }
    await fresh.close()
  })

  it('signs in by user name or e-mail and refuses a wrong password or a taken name', async () => {
    const first = await signUp('ann')
    expect(first).toMatchObject({ token_type: 'bearer', user: { username: 'ann', role: 'user' } })
    expect(first.user).not.toHaveProperty('passwordHash')
    expect((await call('POST', '/auth/login', { body: { username: 'ANN@example.test', password: 'secret-pass' } })).success).toBe(true)
    expect(await call('POST', '/auth/login', { body: { username: 'ann', password: 'wrong-pass' } }))
      .toMatchObject({ status: 401, success: false, message: '用户名或密码错误' })
    expect((await call('POST', '/auth/register', { body: { username: 'Ann', email: 'other@example.test', password: 'secret-pass' } })).status).toBe(400)
  })

  it('rotates tokens on refresh: the spent refresh token and the old access token stop working', async () => {
    const { access_token, refresh_token } = await signUp('bob')
    const renewed = await call('POST', '/auth/refresh', { body: { refresh_token } })
    expect(renewed.data.access_token).not.toBe(access_token)
    expect((await call('POST', '/auth/refresh', { body: { refresh_token } })).status).toBe(401)
    expect((await call('GET', '/auth/me', { token: access_token })).status).toBe(401)
    expect((await call('GET', '/auth/me', { token: renewed.data.access_token })).data.username).toBe('bob')
  })

  it('ends a sign-in on logout and when the test expires access tokens', async () => {
    const one = await signUp('cat')
    await call('POST', '/auth/logout', { token: one.access_token })
    expect((await call('GET', '/auth/verify', { token: one.access_token })).status).toBe(401)
    expect((await call('POST', '/auth/refresh', { body: { refresh_token: one.refresh_token } })).status).toBe(401)

    const two = (await call('POST', '/auth/login', { body: { username: 'cat', password: 'secret-pass' } })).data
    api.expireAccessTokens()
    expect((await call('GET', '/auth/me', { token: two.access_token })).status).toBe(401)
    expect((await call('POST', '/auth/refresh', { body: { refresh_token: two.refresh_token } })).success).toBe(true)
  })

  it('changes the password only with the old one', async () => {
    const { access_token } = await signUp('dan')
    expect((await call('POST', '/users/change-password', { token: access_token, body: { old_password: 'nope-nope', new_password: 'next-pass' } })).status).toBe(400)
    expect((await call('POST', '/users/change-password', { token: access_token, body: { old_password: 'secret-pass', new_password: 'next-pass' } })).success).toBe(true)
    expect((await call('POST', '/auth/login', { body: { username: 'dan', password: 'next-pass' } })).success).toBe(true)
  })
})

describe('image library', () => {
  let owner, other
  beforeAll(async () => {
    owner = await signUp('owner')
    other = await signUp('other')
  })

  it('lists private images only for their owner', async () => {
    const { data: image } = await call('POST', '/images', { token: owner.access_token, form: imageForm(PNG_2x3, 'image/png', { visibility: 'private', title: '私有' }) })
    expect(image).toMatchObject({ width: 2, height: 3, visibility: 'private', uploaded_by: owner.user.id })
    const mine = await call('GET', `/images?user_id=${owner.user.id}&is_public=false`, { token: owner.access_token })
    expect(mine.data.images.map((i) => i.id)).toContain(image.id)
    const theirs = await call('GET', '/images?limit=100', { token: other.access_token })
    expect(theirs.data.images.map((i) => i.id)).not.toContain(image.id)
    expect((await call('GET', `/images/${image.id}`, { token: other.access_token })).status).toBe(404)
  })

  it('lets only the owner update or delete, and a mixed batch deletes nothing', async () => {
    const { data: a } = await call('POST', '/images', { token: owner.access_token, form: imageForm() })
    const { data: b } = await call('POST', '/images', { token: other.access_token, form: imageForm() })
    expect((await call('POST', '/images/update', { token: other.access_token, body: { image_id: a.id, title: 'x' } })).status).toBe(403)
    expect((await call('DELETE', `/images/${a.id}`, { token: other.access_token })).status).toBe(403)
    expect((await call('POST', '/images/batch-delete', { token: other.access_token, body: { image_ids: [b.id, a.id] } })).status).toBe(403)
    expect((await call('GET', `/images/${b.id}`)).success).toBe(true)
    expect((await call('DELETE', `/images/${a.id}`, { token: owner.access_token })).success).toBe(true)
    expect((await fetch(a.url)).status).toBe(404)
  })

  it.each([
    ['exactly 10 MiB', 200, 10485760],
    ['one byte more', 413, 10485761]
  ])('upload of %s answers %i', async (_, status, size) => {
    const bytes = Buffer.alloc(size)
    PNG_2x3.copy(bytes)
    expect((await call('POST', '/images', { token: owner.access_token, form: imageForm(bytes) })).status).toBe(status)
  })

  it('refuses uploads without a sign-in and files that are not images', async () => {
    expect((await call('POST', '/images', { form: imageForm() })).status).toBe(401)
    expect((await call('POST', '/images', { token: owner.access_token, form: imageForm(Buffer.from('hi'), 'text/plain') })).message).toBe('只能上传图片文件')
  })

  it('describes and adds images from loopback addresses only', async () => {
    const { data: stored } = await call('POST', '/images', { token: owner.access_token, form: imageForm() })
    const info = await call('GET', `/images/info-from-url?url=${encodeURIComponent(stored.url)}`)
    expect(info.data).toEqual({
      base64: `data:image/png;base64,${PNG_2x3.toString('base64')}`, format: 'PNG', width: 2, height: 3, size_bytes: PNG_2x3.length, mode: 'RGBA'
    })
    const added = await call('POST', '/images/from-url', { token: owner.access_token, body: { url: stored.url } })
    expect(added.data).toMatchObject({ category: '网络图片', width: 2 })
    const outside = await call('GET', `/images/info-from-url?url=${encodeURIComponent('https://example.com/a.png')}`)
    expect(outside).toMatchObject({ status: 400, message: '只能获取本机地址的图片' })
  })

  it('stores SVG icons and lists the categories in use', async () => {
    const icon = await call('POST', '/images/icons', { token: owner.access_token, body: { svg_content: '<svg xmlns="http://www.w3.org/2000/svg"/>' } })
    expect(icon.data).toMatchObject({ filename: 'icon.svg', category: 'SVG图标', mime_type: 'image/svg+xml' })
    const { data } = await call('GET', '/images/categories/list')
    expect(data.slice(0, 5)).toEqual(['默认', '图标', '背景', '组件', '其他'])
    expect(data).toContain('SVG图标')
  })
})

describe('component marketplace', () => {
  it('finds by unique id, guards ownership and unique ids', async () => {
    const author = await signUp('author')
    const rival = await signUp('rival')
    const { data: record } = await call('POST', '/components/create', { token: author.access_token, body: { name: 'ov-x', unique_id: 'u-1', tags: ['a'] } })
    expect(record).toMatchObject({ created_by: author.user.id, created_by_username: 'author', status: 'active' })
    expect((await call('GET', '/components/unique/u-1')).data.id).toBe(record.id)
    expect((await call('GET', '/components/unique/none')).status).toBe(404)
    expect((await call('POST', '/components/create', { token: rival.access_token, body: { name: 'ov-y', unique_id: 'u-1' } })).status).toBe(409)
    expect((await call('POST', '/components/update', { token: rival.access_token, body: { id: record.id, version: '2.0.0' } })).status).toBe(403)
    expect((await call('DELETE', `/components/${record.id}`, { token: rival.access_token })).status).toBe(403)
    expect((await call('GET', '/components/search?search=ov-x')).data.items).toHaveLength(1)
    expect((await call('DELETE', `/components/${record.id}`, { token: author.access_token })).success).toBe(true)
  })

  it('exports a record as a file without its owner, and an import belongs to the importer', async () => {
    const author = await signUp('exporter')
    const rival = await signUp('importer')
    const { data: record } = await call('POST', '/components/create', { token: author.access_token, body: { name: 'ov-e', version: '1.2.0', visibility: 'private' } })
    expect((await fetch(`${api.apiBase}/components/${record.id}/export`)).status).toBe(404)
    const res = await fetch(`${api.apiBase}/components/${record.id}/export`, { headers: { Authorization: `Bearer ${author.access_token}` } })
    expect(res.headers.get('content-disposition')).toBe('attachment; filename="ov-e-1.2.0.json"')
    const file = await res.text()
    expect(JSON.parse(file)).not.toHaveProperty('created_by')
    const form = new FormData()
    form.append('file', new Blob([file.replace('"private"', '"public"')], { type: 'application/json' }), 'c.json')
    expect((await call('POST', '/components/import', { form })).status).toBe(401)
    const { data: copy } = await call('POST', '/components/import', { token: rival.access_token, form })
    expect(copy).toMatchObject({ name: 'ov-e', created_by: rival.user.id, created_by_username: 'importer' })
    expect(copy.id).not.toBe(record.id)
    const broken = new FormData()
    broken.append('file', new Blob(['{nope'], { type: 'application/json' }), 'c.json')
    expect((await call('POST', '/components/import', { token: rival.access_token, form: broken })).status).toBe(400)
    expect((await call('DELETE', `/components/${copy.id}`, { token: author.access_token })).status).toBe(403)
    expect((await call('POST', '/components/create', { body: { name: 'ov-anon' } })).status).toBe(401)
  })
})

describe('update check', () => {
  it('offers the highest matching release with an archive that matches its digest', async () => {
    api.publishRelease({ version_number: '1.10.0', platform: 'windows', file: 'w' })
    const offer = api.publishRelease({ version_number: '1.9.0', platform: 'linux', architecture: 'x64', file: Buffer.from('archive') })
    api.publishRelease({ version_number: '1.8.0', platform: 'all', file: 'a' })
    const check = (v, arch = 'x64') => call('GET', `/versions/check?current_version=${v}&platform=linux&architecture=${arch}&client_id=c`)
    expect((await check('1.2.7')).data).toMatchObject({ has_update: true, latest_version: { version_number: '1.9.0' } })
    expect((await check('1.2.7', 'arm64')).data.latest_version.version_number).toBe('1.8.0')
    expect((await check('1.9.0')).data).toMatchObject({ has_update: false, latest_version: null })
    const bytes = Buffer.from(await (await fetch(offer.download_url)).arrayBuffer())
    expect(crypto.createHash('sha256').update(bytes).digest('hex')).toBe(offer.file_hash)
  })

  it('serves the updater where the restart fetches it, holds a download on request and can serve a damaged archive', async () => {
    api.publishUpdater({ program: '#!/bin/sh\n', signature: Buffer.alloc(64, 7) })
    const updater = await fetch(`${api.url}/update/linux/orvane-updater`)
    expect([updater.status, await updater.text()]).toEqual([200, '#!/bin/sh\n'])
    expect(Buffer.from(await (await fetch(`${api.url}/update/linux/orvane-updater.sig`)).arrayBuffer())).toEqual(Buffer.alloc(64, 7))

    const archive = crypto.randomBytes(64 * 1024)
    const release = api.publishRelease({ version_number: '0.0.1', file: archive })
    const held = api.holdDownload(release, { at: 1000 })
    const response = await fetch(release.download_url)
    const reader = response.body.getReader()
    let received = 0
    const arrived = (async () => {
      for (;;) {
        const { done, value } = await reader.read()
        if (done) return received
        received += value.length
      }
    })()
    await held.reached
    // what was sent arrives, and nothing more until the hold ends
    await vi.waitFor(() => expect(received).toBe(1000))
    held.resume()
    expect(await arrived).toBe(archive.length)
    // only the next delivery was held
    expect(Buffer.from(await (await fetch(release.download_url)).arrayBuffer())).toEqual(archive)

    api.replaceArchive(release, 'damaged')
    expect(await (await fetch(release.download_url)).text()).toBe('damaged')
    expect(release.file_hash).toBe(crypto.createHash('sha256').update(archive).digest('hex'))
  })
})

describe('transport', () => {
  it('answers CORS preflights and sends CORS headers on replies', async () => {
    const pre = await fetch(`${api.apiBase}/images`, {
      method: 'OPTIONS',
      headers: { Origin: 'orvane://localhost', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization,content-type' }
    })
    expect(pre.status).toBe(204)
    expect(pre.headers.get('access-control-allow-origin')).toBe('*')
    expect(pre.headers.get('access-control-allow-headers')).toBe('authorization,content-type')
    expect(pre.headers.get('access-control-allow-methods')).toContain('DELETE')
    expect((await fetch(`${api.apiBase}/images/categories/list`)).headers.get('access-control-allow-origin')).toBe('*')
  })

  it('binds the loopback address, on a fixed port when asked, and says so when that port is taken', async () => {
    expect(new URL(api.url).hostname).toBe('127.0.0.1')
    const port = Number(new URL(api.url).port)
    await expect(startWebApi({ port })).rejects.toThrow(`127.0.0.1:${port} is already in use by another process`)
  })

  it('answers unknown paths and bad JSON with an envelope', async () => {
    expect(await call('GET', '/nothing')).toMatchObject({ status: 404, success: false })
    const res = await fetch(`${api.apiBase}/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{' })
    expect(res.status).toBe(400)
  })
})
