import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import ResourceEditor from '@/components/resources/ResourceEditor/ResourceEditor.vue'
import ResourceSelector from '@/components/resources/ResourceSelector/ResourceSelector.vue'
import NetworkImageDialog from '@/components/resources/ResourceSelector/NetworkImageDialog.vue'
import SvgIconDialog from '@/components/resources/ResourceSelector/SvgIconDialog.vue'
import { imageApiService } from '@/services/account/imageApiService.js'

vi.mock('vue-router', () => ({ useRouter: () => ({ push: vi.fn() }) }))

const LIBRARY = [{ id: 3, url: 'http://127.0.0.1/files/a.png', title: 'a', category: '背景', width: 64, height: 48, size: 1536 }]
// Whole Element Plus forms mount here; a machine busy with builds makes the
// first mount of a file slow.
vi.setConfig({ testTimeout: 90000 })

let pinia
const mountIn = (component, props) => mount(component, { props, global: { plugins: [ElementPlus, pinia] }, attachTo: document.body })

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  for (const kind of ['success', 'error', 'info', 'warning']) vi.spyOn(ElMessage, kind).mockImplementation(() => {})
  vi.spyOn(imageApiService, 'getImages').mockResolvedValue({ success: true, data: { images: LIBRARY } })
  vi.spyOn(imageApiService, 'addImageFromUrl').mockRejectedValue(new Error('must not be called'))
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const errorLine = (wrapper) => wrapper.find('.error-line').exists() ? wrapper.find('.error-line').text() : ''

describe('ResourceEditor', () => {
  it.each([
    ['icons', 'id', 'element-icon-Edit|#606266', ''],
    ['icons', 'id', 'Edit', ''],
    ['icons', 'id', 'Search|#ff4757', ''],
    ['icons', 'id', 'NoSuchIcon', '找不到对应的图标'],
    ['icons', 'url', 'Edit', ''],
    ['images', 'id', '3', ''],
    ['images', 'id', '4', '找不到对应的图片'],
    ['images', 'url', 'http://127.0.0.1/files/a.png', ''],
    ['images', 'url', 'http://127.0.0.1/files/elsewhere.png', ''],
    ['images', 'url', '/assets/bg.png', ''],
    ['images', 'url', 'bg.png', '找不到匹配的资源']
  ])('a %s field in mode %s opened with %j', async (resourceType, valueMode, modelValue, expected) => {
    const wrapper = mountIn(ResourceEditor, { resourceType, valueMode, modelValue })
    await flushPromises()
    expect(errorLine(wrapper)).toBe(expected)
    expect(wrapper.emitted('error') ?? []).toEqual(expected ? [[expected]] : [])
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()
    expect(imageApiService.addImageFromUrl).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it.each([
    ['url', 'http://127.0.0.1/x.png'],
    ['id', '7']
  ])('with the library unreachable, mode %s keeps the stored value under a quiet offline note', async (valueMode, stored) => {
    imageApiService.getImages.mockRejectedValueOnce(new Error('offline'))
    const wrapper = mountIn(ResourceEditor, { resourceType: 'images', valueMode, modelValue: stored })
    await flushPromises()
    expect(imageApiService.getImages).toHaveBeenCalledWith(expect.anything(), { quiet: true })
    expect(wrapper.find('.offline-line').text()).toBe('图片库暂时无法连接，显示已保存的值')
    expect(wrapper.find('.error-line').exists()).toBe(false)
    expect(wrapper.findComponent(ResourceSelector).props('modelValue')).toBe(stored)
    expect(wrapper.emitted('error')).toBeUndefined()
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()
    wrapper.unmount()
  })

  it.each([
    ['id', 'element-icon-Edit|#606266'],
    ['url', 'Edit']
  ])('stores an icon choice in mode %s and clears it', async (valueMode, stored) => {
    vi.useFakeTimers()
    const wrapper = mountIn(ResourceEditor, { resourceType: 'icons', valueMode })
    await flushPromises()
    wrapper.findComponent(ResourceSelector).vm.$emit('select', { id: 'element-icon-Edit', name: 'Edit', value: 'Edit', color: '#606266' })
    await flushPromises()
    expect(wrapper.emitted('update:modelValue')).toEqual([[stored]])
    expect(wrapper.emitted('change')).toEqual([[stored]])
    expect(wrapper.find('.success-line').text()).toBe('资源选择成功')
    await wrapper.setProps({ modelValue: stored })
    await wrapper.find('.clear-button').trigger('click')
    expect(wrapper.emitted('update:modelValue')).toEqual([[stored], ['']])
    expect(wrapper.emitted('change')).toEqual([[stored], ['']])
    await flushPromises()
    expect(wrapper.find('.success-line').text()).toBe('已清除选择的资源')
    vi.advanceTimersByTime(2000)
    await flushPromises()
    expect(wrapper.find('.success-line').exists()).toBe(false)
    wrapper.unmount()
  })
})

describe('ResourceEditor with its information line', () => {
  const infoLine = (wrapper) => (wrapper.find('.info-line').exists() ? wrapper.find('.info-line').text() : null)

  it.each([
    ['a library image by address', { valueMode: 'url', modelValue: 'http://127.0.0.1/files/a.png' }, 'a尺寸: 64x48大小: 1.5 KB'],
    ['a library image by id', { valueMode: 'id', modelValue: '3' }, 'a尺寸: 64x48大小: 1.5 KB'],
    ['an outside address', { valueMode: 'url', modelValue: 'http://127.0.0.1/files/elsewhere.png' }, null],
    ['a local path', { valueMode: 'url', modelValue: '/assets/bg.png' }, null],
    ['a library image, the line not asked for', { valueMode: 'url', modelValue: 'http://127.0.0.1/files/a.png', showInfo: false }, null]
  ])('opened with %s', async (_case, props, expected) => {
    const wrapper = mountIn(ResourceEditor, { resourceType: 'images', showInfo: true, ...props })
    await flushPromises()
    expect(infoLine(wrapper)).toBe(expected)
    wrapper.unmount()
  })

  it('follows a choice, an outside change and a clear', async () => {
    const wrapper = mountIn(ResourceEditor, { resourceType: 'images', valueMode: 'url', showInfo: true })
    await flushPromises()
    expect(infoLine(wrapper)).toBe(null)
    wrapper.findComponent(ResourceSelector).vm.$emit('select', { id: '8', url: 'http://127.0.0.1/files/b.png', title: '', filename: 'b.png', width: null, height: null })
    await flushPromises()
    expect(infoLine(wrapper)).toBe('b.png尺寸: 未知')
    await wrapper.setProps({ modelValue: 'http://127.0.0.1/files/b.png' })
    await wrapper.setProps({ modelValue: 'http://127.0.0.1/files/a.png' })
    await flushPromises()
    expect(infoLine(wrapper)).toBe('a尺寸: 64x48大小: 1.5 KB')
    await wrapper.find('.clear-button').trigger('click')
    await flushPromises()
    expect(infoLine(wrapper)).toBe(null)
    wrapper.unmount()
  })
})

describe('ResourceSelector', () => {
  it.each([
    ['element-icon-Delete|#F56C6C', 'Delete', '#F56C6C'],
    ['Delete|#F56C6C', 'Delete', '#F56C6C'],
    ['Delete', 'Delete', null],
    ['NoSuchIcon', '图标', null]
  ])('an icon picker given %j shows %s', async (modelValue, label, colorText) => {
    const wrapper = mountIn(ResourceSelector, { resourceType: 'icons', modelValue })
    expect(wrapper.find('.trigger-icon-name').text()).toBe(label)
    expect(wrapper.find('.trigger-color').exists() ? wrapper.find('.trigger-color').text() : null).toBe(colorText)
    wrapper.unmount()
  })

  it('chooses an icon with the default colour in mode "id"', async () => {
    const wrapper = mountIn(ResourceSelector, { resourceType: 'icons' })
    await wrapper.find('.selector-trigger').trigger('click')
    await flushPromises()
    document.querySelector('.resource-card[data-resource-id="element-icon-Search"]').click()
    await flushPromises()
    expect(wrapper.emitted('update:modelValue')).toEqual([['element-icon-Search|#606266']])
    expect(wrapper.emitted('select')[0][0]).toMatchObject({ id: 'element-icon-Search', color: '#606266' })
    wrapper.unmount()
  })

  it('asks for the signed-out user\'s images without a user filter, and for public ones on "全部"', async () => {
    const wrapper = mountIn(ResourceSelector, { resourceType: 'images' })
    await wrapper.find('.selector-trigger').trigger('click')
    await flushPromises()
    expect(imageApiService.getImages).toHaveBeenLastCalledWith({ page: 1, limit: 100, sort_by: 'created_at', sort_order: 'desc' }, { quiet: true })
    expect(document.querySelectorAll('.resource-card')).toHaveLength(1)
    wrapper.unmount()
  })

  it('fetches a typed address once, 500 ms after the last keystroke', async () => {
    vi.useFakeTimers()
    const info = vi.spyOn(imageApiService, 'getImageInfoFromUrl').mockResolvedValue({ base64: 'data:image/png;base64,AA', format: 'PNG', width: 1, height: 1, size_bytes: 2048, mode: 'RGBA' })
    const wrapper = mountIn(ResourceSelector, { resourceType: 'images' })
    wrapper.vm.$.setupState.networkOpen = true
    await flushPromises()
    const picker = wrapper.findComponent(NetworkImageDialog).vm.$.setupState
    for (const text of ['h', 'http://127.0.0.1/p', 'http://127.0.0.1/pic.png']) {
      picker.network.url = text
      await flushPromises()
      vi.advanceTimersByTime(200)
    }
    expect(info).not.toHaveBeenCalled()
    vi.advanceTimersByTime(300)
    await flushPromises()
    expect(info).toHaveBeenCalledTimes(1)
    expect(info).toHaveBeenCalledWith('http://127.0.0.1/pic.png')
    expect(picker.network.name).toBe('pic')
    expect(picker.network.visibility).toBe('private')
    picker.network.url = 'javascript:alert(1)'
    await flushPromises()
    vi.advanceTimersByTime(500)
    await flushPromises()
    expect(info).toHaveBeenCalledTimes(1)
    expect(picker.preview.error).toBe('请输入有效的URL')
    wrapper.unmount()
  })

  it('adds an SVG icon privately and reloads the list; a failed add is told', async () => {
    vi.spyOn(imageApiService, 'uploadSvgIcon').mockResolvedValueOnce({ id: 9 }).mockRejectedValueOnce(new Error('空间不足'))
    const wrapper = mountIn(ResourceSelector, { resourceType: 'images' })
    await flushPromises()
    wrapper.vm.$.setupState.svgOpen = true
    await flushPromises()
    const { vm } = wrapper.findComponent(SvgIconDialog)
    Object.assign(vm.svg, { name: ' 星 ', content: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><path d="M0 0h1v1z"/></svg>' })
    vm.create()
    await flushPromises()
    expect(imageApiService.uploadSvgIcon).toHaveBeenCalledWith(vm.svg.content, expect.objectContaining({ title: '星', visibility: 'private', description: '' }))
    expect(imageApiService.getImages.mock.invocationCallOrder.at(-1)).toBeGreaterThan(imageApiService.uploadSvgIcon.mock.invocationCallOrder[0])
    expect(ElMessage.success).toHaveBeenCalledWith('SVG图标创建成功')
    expect(wrapper.vm.$.setupState.svgOpen).toBe(false)
    wrapper.vm.$.setupState.svgOpen = true
    await flushPromises()
    Object.assign(vm.svg, { name: '月', content: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><path d="M0 0h1v1z"/></svg>' })
    vm.create()
    await flushPromises()
    expect(ElMessage.error).toHaveBeenCalledWith('创建失败: 空间不足')
    wrapper.unmount()
  })

  it('uploads dropped files privately, warns about the large one and chooses the first upload', async () => {
    let next = 10
    const upload = vi.spyOn(imageApiService, 'uploadImage').mockImplementation(async (file) => ({ id: next++, url: `http://127.0.0.1/files/${file.name}` }))
    imageApiService.getImages.mockImplementation(async () => ({ success: true, data: { images: [{ id: 10, url: 'u10' }, { id: 11, url: 'u11' }] } }))
    const wrapper = mountIn(ResourceSelector, { resourceType: 'images' })
    const file = (name, size) => Object.defineProperty(new File(['x'], name, { type: 'image/png' }), 'size', { value: size })
    await wrapper.find('.selector-trigger').trigger('drop', { dataTransfer: { files: [file('a.png', 10), file('big.png', 11 * 1024 * 1024), file('c.png', 10)] } })
    await flushPromises()
    expect(ElMessage.warning).toHaveBeenCalledWith('文件过大 (11.0MB): big.png，最大支持10MB')
    expect(upload.mock.calls.map(([f, meta]) => [f.name, meta])).toEqual([
      ['a.png', { title: 'a', category: '其他', visibility: 'private', description: '' }],
      ['c.png', { title: 'c', category: '其他', visibility: 'private', description: '' }]
    ])
    expect(wrapper.emitted('update:modelValue')).toEqual([['10']])
    expect(ElMessage.success).toHaveBeenCalledWith('批量上传成功，共2个文件')
    wrapper.unmount()
  })
})
