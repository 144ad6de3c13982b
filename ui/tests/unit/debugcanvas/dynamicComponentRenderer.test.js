import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { defineComponent, h, onUpdated, reactive, ref } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import DynamicComponentRenderer from '@/components/custom/DynamicComponentRenderer/DynamicComponentRenderer.vue'
import { describeRenderFailure } from '@/components/custom/DynamicComponentRenderer/renderFailure'
const waitUntil = (check) => vi.waitUntil(check, { timeout: 5000, interval: 10 })

const code = (text, style = '.probe { color: red }') =>
  `<template><button class="probe" @click="datas.text = '${text}!'">{{ datas.text }}</button></template>
<script>export default { props: { datas: Object } }</script>
<style>${style}</style>`

let wrappers = []
const show = (props) => {
  const wrapper = mount(DynamicComponentRenderer, { props, attachTo: document.body, global: { plugins: [ElementPlus] } })
  wrappers.push(wrapper)
  return wrapper
}
const rendered = (wrapper, count) => waitUntil(() => (wrapper.emitted('rendered') ?? []).length >= count)

beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})
afterEach(() => {
  for (const wrapper of wrappers) wrapper.unmount()
  wrappers = []
  vi.restoreAllMocks()
})

describe('the error panel names the likely causes', () => {
  it.each([
    ['x is not defined', ['组件中使用了未定义的变量或属性，请检查变量的声明和使用']],
    ['Unexpected token in import', ['可能存在语法错误，请检查组件代码的语法是否正确', '组件使用了导入语句，请确保所有依赖都已正确导入']],
    ['something else', ['检查组件代码的语法和逻辑是否正确', '确保在组件中正确使用了Vue的生命周期钩子', '检查组件中的模板语法是否正确']]
  ])('%s', (message, suggestions) => {
    expect(describeRenderFailure(new Error(message)).suggestions).toEqual(suggestions)
  })

  it('turns a thrown text into details with the general causes', () => {
    expect(describeRenderFailure('plain')).toMatchObject({ message: '组件渲染失败', details: 'plain', stack: '' })
  })
})

describe('DynamicComponentRenderer', () => {
  it('shows "组件代码为空" for an empty source without compiling', async () => {
    const wrapper = show({ componentCode: '  ' })
    await waitUntil(() => wrapper.emitted('error'))
    expect(wrapper.emitted('error')[0]).toEqual(['组件代码为空'])
    expect(wrapper.find('.dynamic-component-error').text()).toContain('组件代码为空')
    expect(await wrapper.vm.updateComponentProps({ datas: {} })).toBe(false)
  })

  it('renders each new source once and releases the previous app and style', async () => {
    const wrapper = show({ componentCode: code('a'), componentProps: { datas: { text: '甲' } } })
    await rendered(wrapper, 1)
    expect(wrapper.find('.probe').text()).toBe('甲')
    const firstStyle = document.querySelector(`style[data-dynamic-component="${wrapper.vm.getComponentId()}"]`)
    expect(firstStyle).not.toBeNull()
    await wrapper.setProps({ componentCode: code('b', '.probe { color: blue }') })
    await rendered(wrapper, 2)
    await wrapper.setProps({ componentCode: code('c', '.probe { color: green }') })
    await rendered(wrapper, 3)
    expect(wrapper.vm.getRenderCount()).toBe(3)
    expect(firstStyle.isConnected).toBe(false)
    expect(document.querySelectorAll('style[data-dynamic-component]')).toHaveLength(1)
    expect(wrapper.findAll('.probe')).toHaveLength(1)
  })

  it('shows a failed compile with its details and causes', async () => {
    const wrapper = show({ componentCode: '<script>export default {}</script>' })
    await waitUntil(() => wrapper.emitted('error'))
    const [failure] = wrapper.emitted('error')[0]
    expect(failure.message).toBe('组件渲染失败')
    expect(failure.details).toContain('组件模板缺失')
    expect(wrapper.find('.error-details').text()).toContain('组件模板缺失')
    await wrapper.find('.stack-toggle').trigger('click')
    expect(wrapper.find('.error-stack').exists()).toBe(true)
    expect(wrapper.find('.stack-toggle').text()).toBe('隐藏完整堆栈')
  })

  it('toggles full screen on and off', async () => {
    const wrapper = show({ componentCode: code('a') })
    await rendered(wrapper, 1)
    expect(wrapper.vm.toggleFullscreen()).toBe(true)
    await flushPromises()
    expect(wrapper.find('.dynamic-component-container').classes()).toContain('fullscreen-component')
    expect(wrapper.vm.toggleFullscreen()).toBe(false)
    await flushPromises()
    expect(wrapper.find('.dynamic-component-container').classes()).not.toContain('fullscreen-component')
  })
})

// A host wired as the debug canvas wires it: a mirror of the property object
// handed to the renderer, every "updated" merged into the property object and
// handed back through updateComponentProps. The merge copies deeply, so every
// nested value handed back is a new object; the component derives a value
// from what it is shown and reports it, so each side answers the other.
const DERIVING = `<template><button class="probe" @click="datas.text = 'b'">{{ datas.text }}/{{ datas.upper }}</button></template>
<script>
import { watch } from 'vue'
export default {
  props: { datas: Object },
  emits: ['update:datas'],
  setup(props, { emit }) {
    watch(() => props.datas.text, (text) => emit('update:datas', { upper: String(text).toUpperCase() }))
    return {}
  }
}
</script>`

function hostWithMirror() {
  const state = { updates: 0, recompiles: 0, properties: null }
  const Host = defineComponent({
    setup() {
      const properties = ref({ text: 'a', upper: 'A', look: { color: 'red' } })
      const mirror = reactive({})
      const sync = () => {
        for (const key of Object.keys(mirror)) if (!(key in properties.value)) delete mirror[key]
        Object.assign(mirror, properties.value)
      }
      sync()
      onUpdated(sync)
      const renderer = ref(null)
      const renderKey = ref(0)
      state.properties = properties
      const merge = async (datas) => {
        state.updates++
        properties.value = JSON.parse(JSON.stringify({ ...properties.value, ...datas }))
        if (!(await renderer.value.updateComponentProps({ datas: properties.value }))) {
          state.recompiles++
          renderKey.value++
        }
      }
      // Like the page, the host shows the property object, so a change re-renders it.
      return () => h(DynamicComponentRenderer, {
        'data-text': properties.value.text,
        ref: renderer, key: renderKey.value, componentCode: DERIVING, componentProps: { datas: mirror }, onUpdated: (payload) => merge(payload.datas)
      })
    }
  })
  const wrapper = mount(Host, { attachTo: document.body, global: { plugins: [ElementPlus] } })
  wrappers.push(wrapper)
  return { wrapper, state }
}

describe('the renderer, its app and the page cannot keep answering each other', () => {
  it('a change inside the component settles after a few reports', async () => {
    const { wrapper, state } = hostWithMirror()
    await waitUntil(() => wrapper.find('.probe').exists())
    await wrapper.find('.probe').trigger('click')
    await waitUntil(() => wrapper.find('.probe').text() === 'b/B')
    const settled = state.updates
    for (let i = 0; i < 20; i++) await flushPromises()
    expect(state.updates).toBe(settled)
    expect(settled).toBeLessThanOrEqual(3)
    expect(state.recompiles).toBe(0)
    expect(state.properties.value).toEqual({ text: 'b', upper: 'B', look: { color: 'red' } })
  })

  it('a value set from outside shows without a recompile and settles', async () => {
    const { wrapper, state } = hostWithMirror()
    await waitUntil(() => wrapper.find('.probe').exists())
    state.properties.value = { ...state.properties.value, text: 'z' }
    await waitUntil(() => wrapper.find('.probe').text() === 'z/Z')
    const settled = state.updates
    for (let i = 0; i < 20; i++) await flushPromises()
    expect(state.updates).toBe(settled)
    expect(state.recompiles).toBe(0)
  })
})
