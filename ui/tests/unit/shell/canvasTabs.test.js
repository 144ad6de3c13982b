import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus, { ElMessage, ElMessageBox } from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import CanvasTabs from '@/components/canvas/CanvasTabs/CanvasTabs.vue'
import { useDesignStore } from '@/stores/designStore.js'

let pinia
function mountTabs() {
  return mount(CanvasTabs, { global: { plugins: [ElementPlus, pinia] }, attachTo: document.body })
}
const dialogButton = (text) => [...document.querySelectorAll('.el-dialog button')].find((b) => b.textContent.trim() === text)

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(ElMessage, 'warning').mockImplementation(() => {})
  vi.spyOn(ElMessage, 'success').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('CanvasTabs', () => {
  it('always has a tab once mounted', async () => {
    const wrapper = mountTabs()
    await flushPromises()
    expect(useDesignStore().canvasList).toHaveLength(1)
    expect(wrapper.findAll('.el-tabs__item')).toHaveLength(1)
    wrapper.unmount()
  })

  it('adds a canvas with the proposed name and keeps the current one active', async () => {
    const wrapper = mountTabs()
    await flushPromises()
    const design = useDesignStore()
    const current = design.currentCanvasId
    await wrapper.find('.el-tabs__new-tab').trigger('click')
    await flushPromises()
    expect(document.querySelector('.el-dialog input').value).toBe('窗口2')
    dialogButton('确定').click()
    await flushPromises()
    expect(design.getAllCanvasInfo.map((c) => c.name)).toEqual([expect.any(String), '窗口2'])
    expect(design.currentCanvasId).toBe(current)
    expect(ElMessage.success).toHaveBeenCalledWith('新画布添加成功')
    wrapper.unmount()
  })

  it('Enter in the name field adds the window once, as the button does', async () => {
    const wrapper = mountTabs()
    await flushPromises()
    await wrapper.find('.el-tabs__new-tab').trigger('click')
    await flushPromises()
    const field = document.querySelector('.el-dialog input')
    field.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }))
    field.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }))
    await flushPromises()
    expect(useDesignStore().canvasList.map((c) => c.name)).toEqual([expect.any(String), '窗口2'])
    wrapper.unmount()
  })

  it('refuses an empty name', async () => {
    const wrapper = mountTabs()
    await flushPromises()
    await wrapper.find('.el-tabs__new-tab').trigger('click')
    await flushPromises()
    const input = wrapper.findComponent({ name: 'ElInput' })
    await input.setValue('')
    dialogButton('确定').click()
    await flushPromises()
    expect(ElMessage.warning).toHaveBeenCalledWith('画布名称不能为空')
    expect(useDesignStore().canvasList).toHaveLength(1)
    wrapper.unmount()
  })

  it.each([
    ['refuses to close the last tab', 1, null, 1, '至少需要保留一个画布'],
    ['closes a tab once confirmed', 2, 'confirm', 1, null],
    ['keeps a tab when the removal is cancelled', 2, 'cancel', 2, null]
  ])('%s', async (_, canvases, choice, left, warning) => {
    const wrapper = mountTabs()
    await flushPromises()
    const design = useDesignStore()
    for (let i = 1; i < canvases; i++) design.createCanvas(`窗口${i + 1}`)
    await flushPromises()
    const confirm = vi.spyOn(ElMessageBox, 'confirm').mockImplementation(() => (choice === 'confirm' ? Promise.resolve('confirm') : Promise.reject('cancel')))
    await wrapper.findAll('.el-tabs__item .is-icon-close').at(-1).trigger('click')
    await flushPromises()
    expect(design.canvasList).toHaveLength(left)
    if (warning) expect(ElMessage.warning).toHaveBeenCalledWith(warning)
    expect(confirm).toHaveBeenCalledTimes(choice ? 1 : 0)
    if (choice) expect(confirm).toHaveBeenCalledWith('确定要删除此画布及其所有组件吗？此操作不可恢复。', '删除画布', expect.objectContaining({ confirmButtonText: '确定', cancelButtonText: '取消' }))
    wrapper.unmount()
  })
})
