import { describe, it, expect, vi, afterEach } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { createMemoryHistory, createRouter } from 'vue-router'
import { confirmAction } from '@/services/editor/confirmAction.js'
import { imageApiService } from '@/services/account/imageApiService.js'
import ResourceManager from '@/views/ResourceManager/ResourceManager.vue'

vi.setConfig({ testTimeout: 120000 })
vi.mock('@/services/editor/confirmAction.js', () => ({ confirmAction: vi.fn(async () => true) }))
vi.mock('@/services/account/imageApiService.js', () => ({
  imageApiService: { getImages: vi.fn(), batchDeleteImages: vi.fn(async () => ({})), deleteImage: vi.fn() }
}))

// Five images, three in "背景", newest first by id.
const IMAGES = [1, 2, 3, 4, 5].map((id) => ({
  id, title: `图${id}`, filename: `p${id}.png`, category: id <= 3 ? '背景' : '图标', created_at: `2026-01-0${id}T00:00:00Z`
}))

let wrapper
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

async function openManager(viewMode) {
  imageApiService.getImages.mockResolvedValue({ data: { images: IMAGES, pages: 1 } })
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { template: '<div />' } }] })
  wrapper = mount(ResourceManager, { global: { plugins: [ElementPlus, router], stubs: { CustomTitlebar: true } }, attachTo: document.body })
  await flushPromises()
  await vi.waitFor(() => expect(wrapper.text()).toContain('图5'))
  wrapper.vm.$.setupState.viewMode = viewMode
  await flushPromises()
}

const buttonNamed = (text) => wrapper.findAll('button').find((b) => b.text().startsWith(text))

describe('the resource manager batch delete', () => {
  it.each(['grid', 'list'])('deletes in the %s view exactly the images its button counts, after the filter changed', async (viewMode) => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    await openManager(viewMode)
    await buttonNamed('批量选择').trigger('click')
    const state = wrapper.vm.$.setupState
    state.selectAll('all')
    await flushPromises()
    expect(buttonNamed('删除选中').text()).toBe('删除选中 (5)')
    state.category = '背景'
    await flushPromises()
    expect(buttonNamed('删除选中').text()).toBe('删除选中 (3)')
    await buttonNamed('删除选中').trigger('click')
    await flushPromises()
    expect(confirmAction.mock.calls.at(-1)[0]).toContain('选中的 3 张图片')
    expect(imageApiService.batchDeleteImages.mock.calls.at(-1)[0]).toHaveLength(3)
  })

  it('ticks in the list view what "选择全部页面" selected and keeps it when one tick is taken off', async () => {
    await openManager('list')
    await buttonNamed('批量选择').trigger('click')
    wrapper.vm.$.setupState.selectAll('all')
    await vi.waitFor(() => expect(wrapper.findAll('.el-table__body .el-checkbox.is-checked')).toHaveLength(5))
    await wrapper.find('.el-table__body .el-checkbox input').trigger('click')
    await flushPromises()
    expect(buttonNamed('删除选中').text()).toBe('删除选中 (4)')
  })
})
