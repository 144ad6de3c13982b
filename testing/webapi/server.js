// A loopback stand-in for the remote web API and update service, for tests and
// local development. It keeps everything in memory and has no built-in user.
import http from 'node:http'
import { fileURLToPath } from 'node:url'
import { Accounts } from './accounts.js'
import { Marketplace } from './components.js'
import { ApiError, badRequest, unauthorized } from './errors.js'
import { deliver, FileStore } from './files.js'
import { describeImage, fetchLocalImage, ImageLibrary } from './images.js'
import { Releases } from './updates.js'

const API_PREFIX = '/api/v1'
const MAX_BODY_BYTES = 12 * 1024 * 1024

const CORS_HEADERS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Expose-Headers': 'Content-Disposition'
}

function send(res, status, body) {
  res.writeHead(status, { ...CORS_HEADERS, 'Content-Type': 'application/json; charset=utf-8' })
  res.end(JSON.stringify(body))
}

const ok = (data = null, message = '操作成功') => ({ data, message })

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = []
    let size = 0
    req.on('data', (chunk) => {
      size += chunk.length
      if (size > MAX_BODY_BYTES) {
        reject(new ApiError(413, '请求体过大'))
        req.destroy()
      } else {
        chunks.push(chunk)
      }
    })
    req.on('end', () => resolve(Buffer.concat(chunks)))
    req.on('error', reject)
  })
}

async function parseBody(req) {
  const type = req.headers['content-type'] || ''
  const bytes = await readBody(req)
  if (type.startsWith('multipart/form-data')) {
    try {
      const form = await new Request('http://127.0.0.1/', { method: 'POST', headers: { 'content-type': type }, body: bytes }).formData()
      return { form }
    } catch {
      throw badRequest('表单数据无效')
    }
  }
  if (bytes.length === 0) return { body: {} }
  try {
    return { body: JSON.parse(bytes.toString('utf8')) }
  } catch {
    throw badRequest('请求体不是有效的JSON')
  }
}

async function formFile(form, field = 'file') {
  const file = form?.get(field)
  if (!file || typeof file === 'string') throw badRequest('文件不能为空')
  return { bytes: Buffer.from(await file.arrayBuffer()), type: file.type || '', name: file.name || 'image' }
}

function formFields(form, names) {
  const fields = {}
  for (const name of names) {
    const value = form.get(name)
    if (typeof value === 'string') fields[name] = value
  }
  return fields
}

function compile(pattern) {
  const names = []
  const source = pattern.replace(/:(\w+)/g, (_, name) => {
    names.push(name)
    return '([^/]+)'
  })
  const regex = new RegExp(`^${source}$`)
  return (path) => {
    const match = regex.exec(path)
    if (!match) return null
    return Object.fromEntries(names.map((name, i) => [name, decodeURIComponent(match[i + 1])]))
  }
}

function buildRoutes({ accounts, images, marketplace, releases, files, origin }) {
  const table = [
    ['POST', '/auth/register', 'none', async ({ body }) => ok(await accounts.register(body), '注册成功')],
    ['POST', '/auth/login', 'none', async ({ body }) => ok(await accounts.login(body), '登录成功')],
    ['POST', '/auth/refresh', 'none', ({ body }) => ok(accounts.refresh(body), '令牌已刷新')],
    ['POST', '/auth/logout', 'user', ({ user }) => ok(accounts.logout(user), '已登出')],
    ['GET', '/auth/me', 'user', ({ user }) => ok(accounts.profile(user.id))],
    ['GET', '/auth/verify', 'user', ({ user }) => ok({ valid: true, user_id: user.id })],
    ['PUT', '/users/profile', 'user', ({ user, body }) => ok(accounts.updateProfile(user.id, body), '资料已更新')],
    ['POST', '/users/change-password', 'user', async ({ user, body }) => ok(await accounts.changePassword(user.id, body), '密码已修改')],
    ['POST', '/users/avatar', 'user', async ({ user, form }) => {
      const file = await formFile(form)
      if (!file.type.startsWith('image/')) throw badRequest('只能上传图片文件')
      const url = origin() + files.put('avatars', file.name, file.type, file.bytes)
      accounts.setAvatar(user.id, url)
      return ok({ avatar_url: url }, '头像已更新')
    }],

    ['GET', '/images', 'optional', ({ query, user }) => ok(images.list(query, user))],
    ['POST', '/images', 'user', async ({ user, form }) => ok(images.shown(images.add(user, await formFile(form),
      formFields(form, ['category', 'visibility', 'filename', 'title', 'description', 'tags']))), '上传成功')],
    ['POST', '/images/from-url', 'user', async ({ user, body }) =>
      ok(images.shown(images.add(user, await fetchLocalImage(body.url), { category: '网络图片', ...body })), '添加成功')],
    ['POST', '/images/icons', 'user', ({ user, body }) => ok(images.shown(images.addSvg(user, body)), '上传成功')],
    ['POST', '/images/update', 'user', ({ user, body }) => ok(images.update(user, body), '更新成功')],
    ['POST', '/images/batch-delete', 'user', ({ user, body }) => {
      if (!Array.isArray(body.image_ids) || body.image_ids.length === 0) throw badRequest('请选择要删除的图片')
      return ok({ deleted_count: images.remove(user, body.image_ids) }, '删除成功')
    }],
    ['GET', '/images/categories/list', 'optional', () => ok(images.categories())],
    ['GET', '/images/info-from-url', 'optional', async ({ query }) => ok(await describeImage(query.get('url')))],
    ['GET', '/images/:id', 'optional', ({ params, user }) => ok(images.get(params.id, user))],
    ['DELETE', '/images/:id', 'user', ({ params, user }) => ok({ deleted_count: images.remove(user, [params.id]) }, '删除成功')],

    ['GET', '/components', 'optional', ({ query, user }) => ok(marketplace.list(query, user))],
    ['GET', '/components/search', 'optional', ({ query, user }) => ok(marketplace.list(query, user))],
    ['GET', '/components/unique/:uniqueId', 'optional', ({ params, user }) => ok(marketplace.findUnique(params.uniqueId, user))],
    ['POST', '/components/create', 'user', ({ user, body }) => ok(marketplace.create(user, body), '组件创建成功')],
    ['POST', '/components/update', 'user', ({ user, body }) => ok(marketplace.update(user, body), '组件更新成功')],
    ['POST', '/components/import', 'user', async ({ user, form }) =>
      ok(marketplace.imported(user, (await formFile(form)).bytes), '组件导入成功')],
    ['GET', '/components/:id/export', 'optional', ({ params, user }) => {
      const { name, record } = marketplace.exported(params.id, user)
      return { download: { name, bytes: Buffer.from(JSON.stringify(record, null, 2)) } }
    }],
    ['GET', '/components/:id', 'optional', ({ params, user }) => ok(marketplace.find(params.id, user))],
    ['DELETE', '/components/:id', 'user', ({ params, user }) => ok(marketplace.remove(user, params.id), '组件删除成功')],

    ['GET', '/versions/check', 'none', ({ query }) => ok(releases.check(query))]
  ]
  const compiled = table.map(([method, pattern, access, handler]) => ({ method, matcher: compile(pattern), access, handler }))
  // null: no such path; 'method': the path exists for other methods.
  return function match(method, path) {
    let allowed = false
    for (const route of compiled) {
      const params = route.matcher(path)
      if (!params) continue
      if (route.method === method) return { params, access: route.access, handler: route.handler }
      allowed = true
    }
    return allowed ? 'method' : null
  }
}

// `port` asks for a fixed loopback port (0: the kernel picks one).
export async function startWebApi({ accessTokenTtl, refreshTokenTtl, port = 0 } = {}) {
  let url = ''
  const origin = () => url
  const files = new FileStore()
  const accounts = new Accounts({ accessTokenTtl, refreshTokenTtl })
  const images = new ImageLibrary(files, origin)
  const marketplace = new Marketplace()
  const releases = new Releases(files, origin)
  const match = buildRoutes({ accounts, images, marketplace, releases, files, origin })

  async function handle(req, res) {
    const { pathname, searchParams } = new URL(req.url, 'http://127.0.0.1')
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        ...CORS_HEADERS,
        'Access-Control-Allow-Methods': 'GET, POST, PUT, DELETE, OPTIONS',
        'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || 'Content-Type, Authorization',
        'Access-Control-Max-Age': '600'
      })
      return res.end()
    }
    const stored = req.method === 'GET' && files.get(pathname.split('/').map((s) => encodeURIComponent(decodeURIComponent(s))).join('/'))
    if (stored) {
      res.writeHead(200, { ...CORS_HEADERS, 'Content-Type': stored.type, 'Content-Length': stored.bytes.length, 'X-Content-Type-Options': 'nosniff' })
      return deliver(res, stored)
    }
    const route = pathname.startsWith(API_PREFIX) ? match(req.method, pathname.slice(API_PREFIX.length)) : null
    if (!route) return send(res, 404, { success: false, message: '接口不存在', data: null })
    if (route === 'method') return send(res, 405, { success: false, message: '不支持的请求方法', data: null })

    const user = accounts.authenticate(req.headers.authorization)
    if (route.access === 'user' && !user) throw unauthorized()
    const { body, form } = await parseBody(req)
    const { data, message, download } = await route.handler({ body: body ?? {}, form, query: searchParams, params: route.params, user })
    if (download) {
      res.writeHead(200, {
        ...CORS_HEADERS,
        'Content-Type': 'application/json; charset=utf-8',
        'Content-Disposition': `attachment; filename="${encodeURIComponent(download.name)}"`
      })
      return res.end(download.bytes)
    }
    send(res, 200, { success: true, message, data: data ?? null })
  }

  const server = http.createServer((req, res) => {
    handle(req, res).catch((error) => {
      if (res.headersSent) return res.destroy()
      if (error instanceof ApiError) return send(res, error.status, { success: false, message: error.message, data: null })
      send(res, 500, { success: false, message: '服务器内部错误', data: null })
    })
  })
  // A loaded test machine can leave a kept-alive socket idle for seconds
  // before its client reuses it; closing it early would reset that request.
  server.keepAliveTimeout = 60000
  server.headersTimeout = 61000
  await new Promise((resolve, reject) => {
    server.once('error', (error) => reject(error.code === 'EADDRINUSE'
      ? new Error(`127.0.0.1:${port} is already in use by another process`, { cause: error })
      : error))
    server.listen(port, '127.0.0.1', resolve)
  })
  url = `http://127.0.0.1:${server.address().port}`

  return {
    url,
    apiBase: url + API_PREFIX,
    publishRelease: (release) => releases.publish(release),
    publishUpdater: (updater) => releases.publishUpdater(updater),
    holdDownload: (release, { at }) => releases.hold(release, at),
    replaceArchive: (release, bytes) => releases.replaceArchive(release, bytes),
    expireAccessTokens: () => accounts.expireAccessTokens(),
    close: () => new Promise((resolve) => {
      server.closeAllConnections()
      server.close(resolve)
    })
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const api = await startWebApi()
  console.log(`[webapi] listening on ${api.url}`)
}
