import { describe, it, expect, beforeAll, afterAll, beforeEach, vi } from 'vitest'
import http from 'node:http'
import { ElMessage } from 'element-plus'
import { nextTick } from 'vue'
import { HttpClient } from '@/services/account/httpClient.js'
import { ComponentApiService } from '@/services/custom/componentApiService.js'
import { startWebApi } from '../../../../testing/webapi/server.js'
import { memoryStorage } from '../services/memoryStorage.js'

// Password hashing can take seconds on a loaded machine.
vi.setConfig({ testTimeout: 60000, hookTimeout: 60000 })

vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn(), warning: vi.fn(), success: vi.fn() } }))

let api
beforeAll(async () => { api = await startWebApi() })
afterAll(() => api.close())
beforeEach(() => vi.clearAllMocks())

const post = (path, body) =>
  fetch(api.apiBase + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json())

async function clientOf(username) {
  await post('/auth/register', { username, email: `${username}@example.test`, password: 'secret-pass' })
  const { data } = await post('/auth/login', { username, password: 'secret-pass' })
  const service = new ComponentApiService(new HttpClient({ baseURL: api.apiBase, storage: memoryStorage({ access_token: data.access_token }) }))
  return { service, user: data.user }
}

const record = (over = {}) => ({
  name: 'ov-probe', display_name: '探针', component_type: 'probe', version: '1.0.0', category: 'custom',
  visibility: 'public', status: 'active', tags: [], unique_id: `uid-${Math.random()}`, index_vue_code: '<template><i/></template>', ...over
})

// A server that answers every request with one status, for the failures of the marketplace itself.
async function statusServer(status) {
  const server = http.createServer((req, res) => {
    res.writeHead(req.method === 'OPTIONS' ? 204 : status, { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Content-Type': 'application/json' })
    res.end(JSON.stringify({ success: false, message: '坏了', data: null }))
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((resolve) => server.close(resolve)) }
}

const errorToasts = () => ElMessage.error.mock.calls.map(([text]) => text)

describe('marketplace client against the loopback server', () => {
  it('creates, lists, searches, fetches, updates and deletes with its toasts', async () => {
    const { service, user } = await clientOf('maker')
    const created = await service.createComponent(record({ display_name: '计数器', unique_id: 'counter' }))
    expect(created).toMatchObject({ created_by: user.id, display_name: '计数器' })
    await nextTick()
    expect(ElMessage.success).toHaveBeenCalledWith('组件创建成功！')
    expect((await service.getAllComponents({ search: '计数', category: '' })).map((r) => r.id)).toEqual([created.id])
    expect((await service.searchComponents('计数', { category: 'basic' }))).toEqual([])
    expect((await service.searchComponents('计数', { category: 'custom' })).map((r) => r.id)).toEqual([created.id])
    expect((await service.getComponent(created.id)).index_vue_code).toBe('<template><i/></template>')
    const updated = await service.updateComponent({ id: created.id, version: '1.1.0' })
    expect(updated.version).toBe('1.1.0')
    await nextTick()
    expect(ElMessage.success).toHaveBeenCalledWith('组件更新成功！')
    expect(await service.deleteComponent(created.id)).toEqual({ success: true, message: '组件删除成功' })
    expect(ElMessage.success).toHaveBeenCalledWith('组件删除成功！')
    await expect(service.getComponent(created.id)).rejects.toThrow('组件不存在')
    expect(errorToasts()).toContain('组件不存在')
  })

  it('encodes ids in paths and answers null for an unknown unique id', async () => {
    const { service } = await clientOf('encoder')
    const created = await service.createComponent(record({ unique_id: 'a/b c?d#e' }))
    expect((await service.getComponentByUniqueId('a/b c?d#e')).id).toBe(created.id)
    expect(await service.getComponentByUniqueId('no-such-id')).toBeNull()
    // "1/export" must not reach the export route of record 1
    await expect(service.getComponent(`${created.id}/export`)).rejects.toThrow()
    expect(service.addressOf('x/y')).toBe(`${api.apiBase}/components/x%2Fy`)
  })

  it('refuses updates and deletes by anyone but the creator', async () => {
    const { service: author } = await clientOf('owner')
    const { service: rival } = await clientOf('stranger')
    const created = await author.createComponent(record())
    vi.clearAllMocks()
    await expect(rival.updateComponent({ id: created.id, display_name: '夺走' })).rejects.toThrow('没有权限操作此组件')
    await expect(rival.deleteComponent(created.id)).rejects.toThrow('没有权限操作此组件')
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect((await author.getComponent(created.id)).display_name).toBe('探针')
  })

  it('exports under the name the server gives, without its quotes, and imports a file as the importer', async () => {
    const { service: author } = await clientOf('porter')
    const { service: other, user } = await clientOf('receiver')
    const created = await author.createComponent(record({ name: 'ov-port', version: '2.0.0' }))
    const saved = []
    author.download = vi.fn(async (blob, name) => { saved.push(blob, name); return { path: `/home/u/Downloads/${name}` } })
    expect(await author.exportComponent(created.id)).toEqual({ success: true, path: '/home/u/Downloads/ov-port-2.0.0.json' })
    expect(saved[1]).toBe('ov-port-2.0.0.json')
    expect(ElMessage.success).toHaveBeenCalledWith('组件导出成功！已保存到: /home/u/Downloads/ov-port-2.0.0.json')
    const exported = JSON.parse(await saved[0].text())
    expect(exported).toMatchObject({ name: 'ov-port', version: '2.0.0' })
    const file = new File([JSON.stringify({ ...exported, unique_id: 'ported-copy' })], 'c.json', { type: 'application/json' })
    const body = await other.importComponent(file)
    expect(body.data).toMatchObject({ name: 'ov-port', created_by: user.id })
    expect(ElMessage.success).toHaveBeenCalledWith('组件导入成功！')
  })
})

describe('marketplace unavailable', () => {
  it.each([[503], [500]])('a list answered with %i is empty without a toast of the client', async (status) => {
    const server = await statusServer(status)
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const service = new ComponentApiService(new HttpClient({ baseURL: server.url, storage: memoryStorage() }))
    expect(await service.getAllComponents()).toEqual([])
    expect(await service.searchComponents('x')).toEqual([])
    // the HTTP layer's one toast per request, none of the client's own
    expect(errorToasts()).toEqual(['坏了', '坏了'])
    expect(warn.mock.calls.map(([line]) => line)).toEqual([
      '[ComponentApiService] API服务不可用，返回空列表', '[ComponentApiService] 搜索API不可用，返回空列表'
    ])
    warn.mockRestore()
    await server.close()
  })

  it('a refused connection lists nothing; another failure is told and raised', async () => {
    const closed = await statusServer(200)
    await closed.close()
    const refused = new ComponentApiService(new HttpClient({ baseURL: closed.url, storage: memoryStorage() }))
    expect(await refused.getAllComponents()).toEqual([])
    const server = await statusServer(400)
    const rejecting = new ComponentApiService(new HttpClient({ baseURL: server.url, storage: memoryStorage() }))
    await expect(rejecting.searchComponents('x')).rejects.toThrow('坏了')
    expect(errorToasts()).toContain('坏了')
    await server.close()
  })
})

describe('files', () => {
  // a plain browser keeps the download where it keeps downloads: the page knows only the name
  const browserDownload = vi.fn(async () => ({ path: null }))
  function stubbed(headers) {
    const client = new HttpClient({ baseURL: 'https://api.test', storage: memoryStorage() })
    client.getInstance().defaults.adapter = async (config) => ({ data: new ArrayBuffer(2), status: 200, statusText: 'OK', headers, config })
    return new ComponentApiService(client, { download: browserDownload })
  }

  it.each([
    ['without a Content-Disposition header under the record id', {}, 'component-42.json'],
    ['with a quoted name under that name', { 'content-disposition': 'attachment; filename="ov-x-1.0.0.json"' }, 'ov-x-1.0.0.json']
  ])('an export %s', async (_, headers, name) => {
    expect(await stubbed(headers).exportComponent(42)).toEqual({ success: true, path: name })
    expect(browserDownload).toHaveBeenLastCalledWith(expect.any(Blob), name)
    expect(ElMessage.success).toHaveBeenCalledWith('组件导出成功！')
  })

  it.each([
    ['cancel', '用户取消选择文件'],
    ['change', '未选择文件']
  ])('a file chooser ending with %s rejects with %s', async (event, text) => {
    const clicks = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function () { this.dispatchEvent(new Event(event)) })
    await expect(stubbed({}).selectFile()).rejects.toThrow(text)
    clicks.mockRestore()
  })
})
