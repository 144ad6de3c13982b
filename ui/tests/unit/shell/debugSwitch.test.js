import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { createRouter, createMemoryHistory } from 'vue-router'
import { createPinia, setActivePinia } from 'pinia'

const debug = vi.hoisted(() => ({
  startDebugMode: vi.fn(),
  stopDebugMode: vi.fn(async () => {}),
  getDebugStatus: vi.fn(() => ({ isDebugging: false, debugUrl: null, debugProjectPath: null, isWatchingCanvas: false }))
}))
vi.mock('@/services/debug/vueProjectDebugService', () => ({ vueProjectDebugService: debug }))

import ProjectManagement from '@/components/shell/ProjectManagement/ProjectManagement.vue'
import { useDesignStore } from '@/stores/designStore'

// mounting the toolbar takes seconds on a loaded machine
vi.setConfig({ testTimeout: 60000 })
const eventually = (check) => vi.waitFor(check, { timeout: 20000 })

let store
let pinia
beforeEach(() => {
  vi.clearAllMocks()
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  for (const kind of ['success', 'info', 'error']) vi.spyOn(ElMessage, kind).mockImplementation(() => {})
  pinia = createPinia()
  setActivePinia(pinia)
  store = useDesignStore()
  store.initializeDesigner('主窗口')
})
afterEach(() => vi.restoreAllMocks())

function mountToolbar() {
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
  return mount(ProjectManagement, { global: { plugins: [ElementPlus, router, pinia] }, attachTo: document.body })
}

const debugButton = (wrapper) => wrapper.find('.debug-switch button')
const place = () => store.addComponent({ id: 'ov-button-1', type: 'ov-button', props: { datas: {} }, style: { left: '0px', top: '0px' } })

describe('the toolbar debug switch', () => {
  it('is disabled with its hint while no window holds a component', async () => {
    const wrapper = mountToolbar()
    expect(debugButton(wrapper).text()).toBe('开始调试')
    expect(debugButton(wrapper).attributes('disabled')).toBeDefined()
    await wrapper.find('.debug-switch').trigger('mouseenter')
    await eventually(() => expect(document.body.textContent).toContain('请先在画布上添加组件'))
    place()
    await flushPromises()
    expect(debugButton(wrapper).attributes('disabled')).toBeUndefined()
    wrapper.unmount()
  })

  it('starts with the store, shows running, and stops again', async () => {
    place()
    let finish
    debug.startDebugMode.mockImplementation(() => new Promise((resolve) => { finish = resolve }))
    const wrapper = mountToolbar()
    await debugButton(wrapper).trigger('click')
    await eventually(() => expect(debug.startDebugMode).toHaveBeenCalledWith(store.canvasList, store))
    expect(debugButton(wrapper).attributes('disabled')).toBeDefined()
    await debugButton(wrapper).trigger('click')
    await flushPromises()
    expect(debug.startDebugMode).toHaveBeenCalledTimes(1)
    finish({ success: true, debugUrl: 'http://127.0.0.1:3000', debugProjectPath: '/p' })
    await eventually(() => expect(debugButton(wrapper).text()).toBe('停止调试'))
    // the service's own notification tells of the start
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(debugButton(wrapper).classes()).toContain('el-button--danger')

    await debugButton(wrapper).trigger('click')
    expect(ElMessage.info).toHaveBeenCalledWith('正在停止调试模式...')
    await eventually(() => expect(debug.stopDebugMode).toHaveBeenCalledTimes(1))
    await flushPromises()
    expect(debugButton(wrapper).text()).toBe('开始调试')
    expect(debugButton(wrapper).classes()).toContain('el-button--warning')
    wrapper.unmount()
  })

  // the service has told the failure; the switch adds no second message and stays off
  it.each([
    ['a failed reply', async () => ({ success: false, message: '启动开发服务器失败: No such file or directory (os error 2)' })],
    ['a reply of nothing', async () => undefined]
  ])('after %s the switch stays off and says nothing more', async (_name, start) => {
    place()
    debug.startDebugMode.mockImplementation(start)
    const wrapper = mountToolbar()
    await debugButton(wrapper).trigger('click')
    await eventually(() => expect(debug.startDebugMode).toHaveBeenCalledTimes(1))
    await eventually(() => expect(debugButton(wrapper).attributes('disabled')).toBeUndefined())
    expect(debugButton(wrapper).text()).toBe('开始调试')
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(ElMessage.success).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it('an error thrown by the service is told', async () => {
    place()
    debug.startDebugMode.mockRejectedValue(new Error('模块加载失败'))
    const wrapper = mountToolbar()
    await debugButton(wrapper).trigger('click')
    await eventually(() => expect(ElMessage.error).toHaveBeenCalledWith('调试模式操作失败: 模块加载失败'))
    expect(debugButton(wrapper).text()).toBe('开始调试')
    wrapper.unmount()
  })

  it('reads the running state at mount', async () => {
    debug.getDebugStatus.mockReturnValue({ isDebugging: true, debugUrl: 'http://127.0.0.1:3000', debugProjectPath: '/p', isWatchingCanvas: true })
    const wrapper = mountToolbar()
    await eventually(() => expect(debugButton(wrapper).text()).toBe('停止调试'))
    expect(debugButton(wrapper).attributes('disabled')).toBeUndefined()
    wrapper.unmount()
  })
})
