import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { useDesignStore } from '@/stores/designStore.js'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService.js'
import { alignmentGuideService } from '@/services/editor/AlignmentGuideService.js'
import { imageApiService } from '@/services/account/imageApiService.js'

const SERVICES = Object.entries(import.meta.glob('@/components/library/service/*/config.js', { eager: true, import: 'default' }))
  .map(([path, config]) => [path.split('/').at(-2), config])

vi.mock('@/utils/autoComponentLoader.js', () => {
  const componentMap = new Map()
  return {
    componentMap,
    initializeComponentLibrary: vi.fn(async () => ({ componentMap, componentCategories: [] }))
  }
})
const loader = await import('@/utils/autoComponentLoader.js')
const { default: ServiceComponentDialog } = await import('@/components/panels/ServiceComponentDialog/ServiceComponentDialog.vue')
const { default: ServiceList } = await import('@/components/panels/ServiceList/ServiceList.vue')
const { default: CanvasSettingsSection } = await import('@/components/canvas/CanvasSettings/CanvasSettings.vue')
const { provideGuideSettings } = await import('@/composables/useGuideSettings.js')
// the section as the property panel holds it, with the guide settings it provides
const CanvasSettings = defineComponent({ setup: () => { provideGuideSettings(); return () => h(CanvasSettingsSection) } })

// Whole Element Plus forms mount here; a machine busy with builds makes the
// first mount of a file slow.
vi.setConfig({ testTimeout: 90000 })

let pinia, store
const mountIn = (component, props = {}) => mount(component, { props, global: { plugins: [ElementPlus, pinia] }, attachTo: document.body })

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  store = useDesignStore()
  store.initializeDesigner()
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  for (const kind of ['success', 'error', 'info', 'warning']) vi.spyOn(ElMessage, kind).mockImplementation(() => {})
  loader.componentMap.clear()
  loader.componentMap.set('button', { component: 'ov-button', text: '按钮', setStyle: {} })
  for (const [name, config] of SERVICES) loader.componentMap.set(name, config)
})
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('ServiceComponentDialog', () => {
  it('lists the service components and adds one as a hidden, selected node', async () => {
    const wrapper = mountIn(ServiceComponentDialog)
    await flushPromises()
    const names = [...document.querySelectorAll('.service-item')].map((el) => el.dataset.service)
    expect(names).toEqual(SERVICES.map(([name]) => name))
    const [name, config] = SERVICES[0]
    document.querySelector(`.service-item[data-service="${name}"] .service-add`).click()
    await flushPromises()
    const [node] = store.canvasComponents
    expect(node).toMatchObject({ component: name, type: config.type, style: { display: 'none', left: '100px', top: '100px' }, props: { isServiceComponent: true } })
    expect(node.props.datas.id).toBe(node.id)
    expect(store.selectedComponentId).toBe(node.id)
    expect(wrapper.emitted('added')[0][0]).toMatchObject({ id: node.id })
    expect(wrapper.emitted('close')).toHaveLength(1)
    expect(ElMessage.success).toHaveBeenCalledWith(`已添加服务组件: ${name}`)
    wrapper.unmount()
  })

  it('stays open and adds nothing for a name the registry no longer knows', async () => {
    const wrapper = mountIn(ServiceComponentDialog)
    await flushPromises()
    loader.componentMap.delete(SERVICES[0][0])
    document.querySelector('.service-add').click()
    await flushPromises()
    expect(store.canvasComponents).toEqual([])
    expect(wrapper.emitted('close')).toBeUndefined()
    expect(ElMessage.error).toHaveBeenCalledWith('添加服务组件失败')
    wrapper.unmount()
  })

  it('shows the empty state and a toast when the library cannot be read', async () => {
    loader.initializeComponentLibrary.mockRejectedValueOnce(new Error('坏了'))
    const wrapper = mountIn(ServiceComponentDialog)
    await flushPromises()
    expect(document.querySelector('.el-empty__description').textContent).toContain('未找到服务组件')
    expect(ElMessage.error).toHaveBeenCalledWith('加载服务组件列表失败: 坏了')
    wrapper.unmount()
  })
})

describe('ServiceList', () => {
  it('emits select on a card and remove without selecting', async () => {
    const nodes = [{ id: 'a', type: 'ov-message', props: { datas: { text: '消息提示服务' } } }, { id: 'b', type: 'loading', props: { datas: {} } }]
    const wrapper = mountIn(ServiceList, { serviceComponents: nodes })
    expect(wrapper.findAll('.service-card-name').map((n) => n.text())).toEqual(['消息提示服务', '加载指示器'])
    await wrapper.find('[data-service-id="b"] .service-card-remove').trigger('click')
    expect(wrapper.emitted('remove-service-component')).toEqual([[nodes[1]]])
    expect(wrapper.emitted('select-service-component')).toBeUndefined()
    await wrapper.find('[data-service-id="a"]').trigger('click')
    expect(wrapper.emitted('select-service-component')).toEqual([[nodes[0]]])
    await wrapper.find('.service-list-header button').trigger('click')
    expect(wrapper.emitted('show-service-library')).toHaveLength(1)
    wrapper.unmount()
  })

  it('shows the empty state without service nodes', () => {
    const wrapper = mountIn(ServiceList)
    expect(wrapper.text()).toContain('尚未添加任何服务组件')
    expect(wrapper.text()).toContain('点击上方"添加服务组件"按钮添加一个新的服务组件')
    wrapper.unmount()
  })
})

describe('CanvasSettings', () => {
  function canvasElement() {
    const element = document.createElement('div')
    element.dataset.canvasId = store.currentCanvasId
    document.body.append(element)
    return element
  }
  const field = (wrapper, name) => wrapper.findAllComponents({ name: 'ElInputNumber' }).find((c) => c.attributes('data-field') === name)

  it('writes a size change and marks the project unsaved', async () => {
    canvasElement()
    projectSaveLoadService.markAsSaved()
    const wrapper = mountIn(CanvasSettings)
    await flushPromises()
    expect(projectSaveLoadService.getHasUnsavedChanges()).toBe(false)
    const width = field(wrapper, 'width')
    width.vm.$emit('update:modelValue', 800)
    width.vm.$emit('change', 800)
    expect(store.canvasSize).toEqual({ width: 800, height: 400 })
    expect(projectSaveLoadService.getHasUnsavedChanges()).toBe(true)
    wrapper.unmount()
  })

  it('a cleared size field stores its minimum, never an empty size', async () => {
    canvasElement()
    const wrapper = mountIn(CanvasSettings)
    await flushPromises()
    const input = wrapper.find('[data-field="height"] input')
    await input.setValue('')
    await input.trigger('change')
    await flushPromises()
    expect(store.canvasSize).toEqual({ width: 600, height: 100 })
    wrapper.unmount()
  })

  it('keeps stored zeros and restyles the canvas on a change', async () => {
    const element = canvasElement()
    store.updateCanvasStyle({ opacity: 0, borderRadius: 0, backgroundColor: '#abc' })
    const wrapper = mountIn(CanvasSettings)
    await flushPromises()
    expect(wrapper.findComponent({ name: 'ElSlider' }).props('modelValue')).toBe(0)
    expect(field(wrapper, 'borderRadius').props('modelValue')).toBe(0)
    const border = field(wrapper, 'borderWidth')
    border.vm.$emit('update:modelValue', 2)
    border.vm.$emit('change', 2)
    expect(store.currentCanvas.canvasStyle).toMatchObject({ opacity: 0, borderRadius: 0, borderWidth: 2 })
    expect(element.style.borderRadius).toBe('0px')
    expect(element.style.boxShadow).toContain('inset 0 0 0 2px')
    expect(element.style.backgroundColor).toBe('rgba(170, 187, 204, 0)')
    wrapper.unmount()
  })

  it('turns the guides off and on, keeping the snap distance', async () => {
    canvasElement()
    const enabled = vi.spyOn(alignmentGuideService, 'setEnabled')
    const threshold = vi.spyOn(alignmentGuideService, 'setThreshold')
    const wrapper = mountIn(CanvasSettings)
    await flushPromises()
    expect(enabled).toHaveBeenLastCalledWith(true)
    expect(threshold).toHaveBeenLastCalledWith(5)
    field(wrapper, 'threshold').vm.$emit('update:modelValue', 9)
    const toggle = wrapper.findComponent({ name: 'ElSwitch' })
    toggle.vm.$emit('update:modelValue', false)
    toggle.vm.$emit('change', false)
    await flushPromises()
    expect(enabled).toHaveBeenLastCalledWith(false)
    expect(field(wrapper, 'threshold')).toBeUndefined()
    toggle.vm.$emit('update:modelValue', true)
    await flushPromises()
    expect(field(wrapper, 'threshold').props('modelValue')).toBe(9)
    wrapper.unmount()
  })

  it('asks the library for nothing while the background image is empty', async () => {
    canvasElement()
    const list = vi.spyOn(imageApiService, 'getImages')
    const wrapper = mountIn(CanvasSettings)
    await flushPromises()
    expect(list).not.toHaveBeenCalled()
    wrapper.unmount()
  })
})
