import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { flushPromises } from '@vue/test-utils'
import { DynamicComponentService, nextComponentId } from '@/services/custom/DynamicComponentService'
import { compileStyle } from '@/services/custom/dynamicComponent/scopeStyle'

const service = new DynamicComponentService()

const sfc = ({ template = '<div class="probe">{{ datas.text }}</div>', script = '', style = '' }) =>
  `<template>${template}</template>\n${script ? `<script>${script}</script>` : ''}\n${style}`

let mounted = []
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})
afterEach(() => {
  for (const { app, styleElement } of mounted) service.cleanupComponent(app, styleElement)
  mounted = []
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

// Compiles, mounts into a fresh container and remembers what to clean up.
async function show(text, datas = {}, handler) {
  const compiled = service.compileComponent(text)
  const app = service.createComponentApp(compiled.component, { datas }, handler, compiled.componentId)
  const container = document.createElement('div')
  document.body.appendChild(container)
  service.renderComponent(app, container)
  mounted.push({ app, styleElement: compiled.styleElement })
  await flushPromises()
  return { ...compiled, app, container }
}

describe('compileStyle scopes every rule under the wrapper class', () => {
  const scoped = (css) => compileStyle(css, 'dynamic-x').css.replace(/\s+/g, ' ').trim()

  it.each([
    ['.a, .b { color: red }', '.dynamic-component-dynamic-x .a, .dynamic-component-dynamic-x .b { color: red }'],
    ['.button{} .bottom{} .tooltip{}', '.dynamic-component-dynamic-x .button{} .dynamic-component-dynamic-x .bottom{} .dynamic-component-dynamic-x .tooltip{}'],
    ['@media (max-width: 10px) { .a { color: red } }', '@media (max-width: 10px) { .dynamic-component-dynamic-x .a { color: red } }'],
    ['@keyframes spin { from { opacity: 0 } 50% { opacity: .5 } to { opacity: 1 } }', '@keyframes spin { from { opacity: 0 } 50% { opacity: .5 } to { opacity: 1 } }'],
    ['/* scoped */ .a { content: "scoped" }', '/* scoped */ .dynamic-component-dynamic-x .a { content: "scoped" }'],
    ['.a { content: "}" } .b:hover { color: red }', '.dynamic-component-dynamic-x .a { content: "}" } .dynamic-component-dynamic-x .b:hover { color: red }'],
    ['.a { .b { color: red } }', '.dynamic-component-dynamic-x .a { .b { color: red } }']
  ])('%s', (css, expected) => {
    expect(scoped(css)).toBe(expected)
  })

  it('marks the element with its scope and gives nothing for an empty or unreadable style', () => {
    const { styleElement } = compileStyle('.a { color: red }', 'dynamic-x')
    expect(styleElement.getAttribute('data-dynamic-component')).toBe('dynamic-x')
    expect(styleElement.type).toBe('text/css')
    expect(compileStyle('  ', 'dynamic-x')).toEqual({ css: '', styleElement: null })
    expect(compileStyle('.a { color: red', 'dynamic-x')).toEqual({ css: '', styleElement: null })
  })
})

describe('parseSFC', () => {
  it('keeps nested templates and slot templates, and reads a template tag with attributes', () => {
    const template = '<el-table :data="rows"><el-table-column prop="a"><template #default="{ row }"><b>{{ row.a }}</b></template></el-table-column></el-table>'
    const parsed = service.parseSFC(`<template lang="html">\n${template}\n</template><script>export default {}</script>`)
    expect(parsed.template).toBe(template)
    expect(parsed.script).toBe('export default {}')
  })

  it('uses the first style block only and fails without a template', () => {
    const parsed = service.parseSFC('<template><i/></template><style scoped>.a{}</style><style>.b{}</style>')
    expect(parsed.style).toBe('.a{}')
    expect(() => service.parseSFC('<script>export default {}</script>')).toThrow('解析组件失败: 组件模板缺失')
  })
})

describe('compileComponent', () => {
  it('renders a slot template inside a nested component with its own scope', async () => {
    const { container, componentId } = await show(sfc({
      template: '<div class="outer"><inner-list :items="datas.items"><template #item="{ value }"><em class="cell">{{ value }}</em></template></inner-list></div>',
      script: `import { defineComponent, h } from 'vue'
export default {
  props: { datas: Object },
  components: { InnerList: defineComponent({ props: ['items'], setup: (props, { slots }) => () => h('ul', props.items.map((value) => h('li', slots.item({ value })))) }) }
}`
    }), { items: ['x', 'y'] })
    expect([...container.querySelectorAll('em.cell')].map((e) => e.textContent)).toEqual(['x', 'y'])
    expect(container.firstElementChild.className).toBe(`dynamic-component-${componentId}`)
  })

  it('hands the script every name of Vue, not just a few', async () => {
    const { container, app } = await show(sfc({
      template: '<div class="probe">{{ label }}</div>',
      script: `import { ref, onBeforeUnmount, shallowReactive, toRefs } from 'vue'
export default {
  props: { datas: Object },
  setup(props) {
    const state = shallowReactive({ n: 3 })
    const { n } = toRefs(state)
    onBeforeUnmount(() => { window.unmountedProbe = true })
    return { label: ref('count ' + n.value + ' ' + props.datas.text) }
  }
}`
    }), { text: 'ok' })
    expect(container.querySelector('.probe').textContent).toBe('count 3 ok')
    app.unmount()
    expect(window.unmountedProbe).toBe(true)
  })

  it('scopes the style even when the file says "scoped" in a comment, a string or an attribute', async () => {
    for (const style of ['<style>/* scoped */ .probe { color: red }</style>', '<style>.probe::after { content: "scoped" }</style>', '<style scoped>.probe { color: red }</style>']) {
      const { styleElement, componentId } = await show(sfc({ style }))
      expect(styleElement.parentNode).toBe(document.head)
      expect(styleElement.textContent).toContain(`.dynamic-component-${componentId} .probe`)
    }
  })

  it('gives each compile an id of its own, also within one millisecond', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000)
    const ids = new Set(Array.from({ length: 50 }, () => nextComponentId()))
    expect(ids.size).toBe(50)
    const first = service.compileComponent(sfc({ style: '<style>.a{}</style>' }))
    const second = service.compileComponent(sfc({ style: '<style>.a{}</style>' }))
    expect(first.componentId).not.toBe(second.componentId)
    mounted.push(first, second)
  })

  it('wraps each step failure in its own words', () => {
    expect(() => service.compileComponent('<script>export default {}</script>')).toThrow(/^编译组件失败: 解析组件失败: 组件模板缺失/)
    expect(() => service.createComponentApp(null)).toThrow('创建组件应用失败: 组件为空，无法创建应用')
    expect(() => service.createComponentApp('x')).toThrow('创建组件应用失败: 组件必须是一个有效的组件定义对象')
    const app = service.createComponentApp({ template: '<i/>' })
    expect(() => service.renderComponent(app, '#nowhere')).toThrow('渲染组件失败: 找不到渲染容器: #nowhere')
  })
})

describe('option extraction', () => {
  it('a setup that returns a render function shows its content instead', async () => {
    const script = "import { h } from 'vue'\nexport default { setup() { return () => h('b') } }"
    const { container } = await show(sfc({ template: '<div class="probe">{{ content }}</div>', script }))
    expect(container.querySelector('.probe').textContent).toBe('setup返回值无效')
  })

  it('reads a plain default export', () => {
    expect(service.extractComponentOptions("export default { name: 'plain', data: () => ({ n: 1 }) }").name).toBe('plain')
    expect(service.extractComponentOptions('')).toEqual({})
  })

  // A script error shows where the component would be, as a template error
  // does, never a stand-in that looks like the component working.
  it.each([
    ['a syntax error in setup', "export default { name: 'broken', setup(props) { const x = ; return { x } } }", /^组件渲染失败: 脚本求值失败: /],
    ['a syntax error with a Vue import', "import { ref } from 'vue'\nexport default { setup() { return { x: ref( } } }", /^组件渲染失败: 脚本求值失败: /],
    ['a syntax error outside the default export', "const broken = ;\nexport default { props: { datas: Object } }", /^组件渲染失败: 脚本求值失败: /],
    ['a throw while the export is evaluated', 'export default { data: missingName }', /^组件渲染失败: 脚本求值失败: missingName is not defined/],
    ['a setup that throws', "import { ref } from 'vue'\nexport default { setup() { throw new Error('boom') } }", /^组件渲染失败: 组件setup执行失败: boom$/]
  ])('%s shows "组件渲染失败" with the cause', async (_name, script, shown) => {
    const { container } = await show(sfc({ template: '<div class="probe">{{ content }}</div>', script }), { text: '回退文本' })
    expect(container.querySelector('.probe')).toBeNull()
    expect(container.querySelector('.dynamic-component-error').textContent).toMatch(shown)
  })

  it('a multi-line import from Vue is no syntax error', async () => {
    const { container } = await show(sfc({
      template: '<div class="probe">{{ label }}</div>',
      script: "import {\n  ref,\n  computed\n} from 'vue'\nexport default { setup() { const n = ref(2); return { label: computed(() => n.value * 2) } } }"
    }))
    expect(container.querySelector('.probe').textContent).toBe('4')
  })
})

describe('the app reports datas changes once and never echoes what it was given', () => {
  const MUTATOR = sfc({
    template: '<button class="probe" @click="datas.text = \'改\'">{{ datas.text }}</button>',
    script: "export default { props: { datas: Object } }"
  })

  it('a change made inside the component reaches the handler as "updated"', async () => {
    const handler = vi.fn()
    const { container } = await show(MUTATOR, { text: '原' }, handler)
    container.querySelector('.probe').click()
    await flushPromises()
    expect(handler).toHaveBeenCalledTimes(1)
    expect(handler).toHaveBeenCalledWith('updated', { datas: expect.objectContaining({ text: '改' }) })
  })

  it('datas handed in by the renderer show without being reported back', async () => {
    const handler = vi.fn()
    const mirror = reactive({ text: '一' })
    const { app, container } = await show(MUTATOR, mirror, handler)
    expect(service.updateAppDatas(app, { text: '二' })).toBe(true)
    await flushPromises()
    expect(container.querySelector('.probe').textContent).toBe('二')
    expect(handler).not.toHaveBeenCalled()
    expect(service.updateAppDatas({}, { text: 'x' })).toBe(false)
  })

  it('an update event that changes nothing is not reported', async () => {
    const handler = vi.fn()
    const { container } = await show(sfc({
      template: '<i class="probe" @click="$emit(\'update:datas\', { text: datas.text })">{{ datas.text }}</i>',
      script: "export default { props: { datas: Object }, emits: ['update:datas'] }"
    }), { text: '同' }, handler)
    container.querySelector('.probe').click()
    await nextTick()
    expect(handler).not.toHaveBeenCalled()
  })
})
