import 'fake-indexeddb/auto'
import { describe, it, expect, vi } from 'vitest'
import ComponentManager from '@/views/ComponentManager/ComponentManager.vue'
import net from 'node:net'
import { ComponentApiService, componentApiService } from '@/services/custom/componentApiService.js'
import { HttpClient } from '@/services/account/httpClient.js'
import { memoryStorage } from '../services/memoryStorage.js'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import { mountWith, flushPromises, quiet, typeOnly, withFreshEditor } from '../panels/support.js'

const editor = withFreshEditor()

const card = (id, display_name) => ({ id, display_name, name: `ov-${id}`, version: '1.0.0', category: 'custom', component_type: 'x' })
const titles = (wrapper) => wrapper.findAll('.component-card .card-title').map((t) => t.text())

function deferred() {
  let resolve
  const promise = new Promise((r) => { resolve = r })
  return { promise, resolve }
}

describe('ComponentManager', () => {
  it('keeps the reply of the latest search when an earlier one arrives later', async () => {
    quiet()
    vi.spyOn(componentDatabaseService, 'getAllComponents').mockResolvedValue([])
    vi.spyOn(componentApiService, 'getAllComponents').mockResolvedValue([card(1, 'alpha'), card(2, 'beta')])
    const slow = deferred()
    const fast = deferred()
    vi.spyOn(componentApiService, 'searchComponents').mockImplementation((text) => (text === 'al' ? slow.promise : fast.promise))
    const wrapper = await mountWith(ComponentManager, editor)
    expect(titles(wrapper)).toEqual(['alpha', 'beta'])

    const input = wrapper.find('.component-search input')
    await typeOnly(input, 'al')
    await typeOnly(input, 'be')
    expect(componentApiService.searchComponents.mock.calls.map(([text]) => text)).toEqual(['al', 'be'])
    fast.resolve([card(2, 'beta')])
    await flushPromises()
    expect(titles(wrapper)).toEqual(['beta'])
    slow.resolve([card(1, 'alpha')])
    await flushPromises()
    expect(titles(wrapper)).toEqual(['beta'])
    expect(wrapper.find('.list-loading').exists()).toBe(false)
  })

  it('shows no delete button to a signed-out user and refuses code from a plain http address', async () => {
    quiet()
    vi.spyOn(componentDatabaseService, 'getAllComponents').mockResolvedValue([])
    vi.spyOn(componentApiService, 'getAllComponents').mockResolvedValue([{ ...card(5, 'gamma'), created_by: 1 }])
    vi.spyOn(componentApiService, 'addressOf').mockReturnValue('http://market.example/api/v1/components/5')
    const fetchFull = vi.spyOn(componentApiService, 'getComponent')
    const wrapper = await mountWith(ComponentManager, editor)
    expect(wrapper.find('.delete-button').exists()).toBe(false)
    await wrapper.find('.install-button').trigger('click')
    await flushPromises()
    expect(fetchFull).not.toHaveBeenCalled()
    expect(document.body.textContent).toContain('使用组件失败: 组件代码只能通过HTTPS地址下载')
  })

  it('offline, says once that the network failed and that the list could not be loaded, not that there are none', async () => {
    quiet()
    const server = net.createServer()
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
    const { port } = server.address()
    await new Promise((resolve) => server.close(resolve))
    const offline = new ComponentApiService(new HttpClient({ baseURL: `http://127.0.0.1:${port}/api/v1`, storage: memoryStorage() }))
    vi.spyOn(componentDatabaseService, 'getAllComponents').mockResolvedValue([])
    vi.spyOn(componentApiService, 'getAllComponents').mockImplementation((params) => offline.getAllComponents(params))
    const wrapper = await mountWith(ComponentManager, editor)
    await vi.waitFor(() => expect(wrapper.find('.el-empty').exists()).toBe(true))
    expect(wrapper.find('.el-empty').text()).toBe('加载自定义组件失败')
    const toasts = [...document.querySelectorAll('.el-message')].map((toast) => toast.textContent.trim())
    expect(toasts).toEqual(['网络连接失败，请检查网络设置'])
  })
})
