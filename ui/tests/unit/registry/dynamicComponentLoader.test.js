import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { createApp, reactive, nextTick } from 'vue'
import { flushPromises } from '@vue/test-utils'
import { DynamicComponentLoaderService, ComponentLoadError, isComponentNotFound } from '@/services/registry/DynamicComponentLoader'

const ID = 'rec12345678'

const sfc = ({ template = '<div class="probe">{{ datas.text }}</div>', script, style } = {}) =>
  [template !== null && `<template>${template}</template>`, script && `<script>${script}</script>`, style && `<style>${style}</style>`]
    .filter(Boolean)
    .join('\n')

const BRIDGED_SCRIPT = `
import { ref, computed } from 'vue'
import { useComponentBridge, createEventHandlers } from '@/composables/useComponentBridge'
const dropped = 'top-level code outside the object'
export default {
  name: 'Fancy',
  props: ['datas'],
  setup(props) {
    // a comment with a web address http://example.invalid/x
    const home = 'http://example.invalid/home' // the "//" stays in the text
    const count = ref(2)
    const label = computed(() => \`\${props.datas.text}:\${count.value}{\`)
    useComponentBridge({ datas: props.datas, componentRef: ref(null) })
    const handlers = createEventHandlers(props.datas)
    return { home, label, handlers }
  }
}`

// Mounts the application and waits until the lazily compiled part it draws is there.
async function mountUntilDrawn(app, selector) {
  const host = document.createElement('div')
  document.body.appendChild(host)
  app.mount(host)
  await vi.waitFor(async () => {
    await flushPromises()
    expect(host.querySelector(selector)).not.toBeNull()
  }, { timeout: 15000 })
  return host
}

let database
let loader
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  database = { records: new Map(), getComponent: vi.fn(async (id) => database.records.get(id) ?? null), getAllComponents: vi.fn(async () => [...database.records.values()]) }
  loader = new DynamicComponentLoaderService(database)
})
afterEach(() => {
  vi.restoreAllMocks()
  document.head.querySelectorAll('style[id^="custom-style-"]').forEach((element) => element.remove())
})

describe('parseConfig', () => {
  it.each([
    ['', { text: '未命名组件', type: 'generic', component: 'unknown-component', style: 'unknown-component-style', _isDefaultConfig: true }],
    ['   ', { text: '未命名组件', type: 'generic', component: 'unknown-component', style: 'unknown-component-style', _isDefaultConfig: true }],
    ['{"component":"ov-json","text":"J"}', { component: 'ov-json', text: 'J' }],
    ["export default {\n  component: 'ov-a', // tag\n  style: 'a-editor'\n}", { component: 'ov-a', style: 'a-editor' }],
    ["export default{ component: 'ov-tight' }", { component: 'ov-tight' }],
    ["export const text = 'T'\nexport function helper() { return 1 }", { text: 'T', helper: expect.any(Function) }],
    ["({ component: 'ov-expr' })", { component: 'ov-expr' }],
    ['42', { text: '未命名组件', type: 'generic' }]
  ])('%j', (text, expected) => {
    expect(loader.parseConfig(text)).toEqual(expected)
  })

  it('reads a JSON text as data, without running it', () => {
    const config = loader.parseConfig('{"__proto__": {"polluted": true}, "component": "ov-j"}')
    expect(Object.hasOwn(config, '__proto__')).toBe(true)
    expect(config.polluted).toBeUndefined()
  })

  it('gives the substitute with the cause when nothing evaluates', () => {
    expect(loader.parseConfig('export default { component: ')).toMatchObject({
      text: '配置解析失败', type: 'error', component: 'error-component', style: 'error-component-style', _parseError: expect.any(String)
    })
  })
})

describe('the part compiler', () => {
  const compile = (source, kind = 'main') => loader.createComponentFactory(source, ID, kind)()

  it.each([
    ['no script', sfc(), 'main', { name: 'DefaultComponentrec12345', props: ['datas'], template: '<div class="probe">{{ datas.text }}</div>' }],
    ['only a script setup', `${sfc()}\n<script setup>const x = 1</script>`, 'main', { name: 'DefaultComponentrec12345' }],
    ['no template and no script', '<style>.a{}</style>', 'main', { name: 'DefaultComponentrec12345', template: '<div>组件模板缺失</div>' }],
    ['no component object, a name', sfc({ script: "const options = { name: 'Loose' }" }), 'main', { name: 'Loose' }],
    ['no component object, no name', sfc({ script: 'const x = 1' }), 'main', { name: 'Componentrec12345' }],
    ['an object that does not evaluate', sfc({ script: 'export default { name: "X", setup() { return { a: ) } } }' }), 'main', { name: 'FallbackComponent', template: '<div class="probe">{{ datas.text }}</div>' }],
    ['the same for an editor', sfc({ script: 'export default { setup( }' }), 'editor', { name: 'FallbackComponentEditor' }],
    ['a template inside the object', sfc({ template: null, script: "export default { name: 'T', template: '<b/>' }" }), 'main', { name: 'T', template: '<div class="missing-template">组件模板缺失</div>' }]
  ])('%s', async (_, source, kind, expected) => {
    expect(await loader.createComponentFactory(source, ID, kind)()).toMatchObject(expected)
  })

  it.each([
    [undefined, 'main', 'ErrorFallbackComponent', '组件加载失败'],
    ['   ', 'editor', 'ErrorFallbackEditor', '编辑器加载失败']
  ])('turns the empty source %j into the %s error part', async (source, kind, name, title) => {
    const definition = await compile(source, kind)
    expect(definition.name).toBe(name)
    expect(definition.template).toContain(`<div class="error-title">${title}</div>`)
    expect(definition.setup().message).toBe(`组件代码为空 (${ID}, ${kind})`)
  })

  it('evaluates the component object with the Vue and bridge functions, keeping "//" inside texts', async () => {
    const definition = await compile(sfc({ script: BRIDGED_SCRIPT }))
    expect(definition.name).toBe('Fancy')
    const datas = reactive({ id: 'f-1', text: '你好', componentName: 'fancy' })
    const state = definition.setup({ datas })
    expect(state.home).toBe('http://example.invalid/home')
    expect(state.label.value).toBe('你好:2{')
    expect(typeof state.handlers.handleClick).toBe('function')
  })

  it('compiles a source written with HTML character references like the plain one', async () => {
    const plain = sfc({ script: "export default { name: 'Esc', props: ['datas'] }", style: '.esc > b { color: red; }' })
    const escaped = plain.replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;')
    const definition = await loader.createComponentFactory(escaped, 'esc-id', 'main')()
    expect(definition).toMatchObject({ name: 'Esc', template: '<div class="probe">{{ datas.text }}</div>' })
    expect(document.getElementById('custom-style-esc-id-main').textContent).toBe('.esc > b { color: red; }')
  })

  it('adds one style element per part, holding all its style blocks', async () => {
    const source = `${sfc({ script: "export default { name: 'S' }", style: '.a { color: red; }' })}\n<style scoped>.b { color: blue; }</style>`
    await compile(source)
    await compile(source)
    await compile(source, 'editor')
    const elements = document.head.querySelectorAll('style[id^="custom-style-"]')
    expect([...elements].map((element) => element.id)).toEqual([`custom-style-${ID}-main`, `custom-style-${ID}-editor`])
    expect(elements[0].textContent).toBe('.a { color: red; }\n.b { color: blue; }')
  })

  it('sets the scope names as page globals only for the second attempt', () => {
    window.nextTick = 'page value'
    expect(loader._evaluateWithGlobals('{ kinds: [typeof ref, typeof useComponentBridge] }')).toEqual({ kinds: ['function', 'function'] })
    expect('ref' in window).toBe(false)
    expect('useComponentBridge' in window).toBe(false)
    expect(window.nextTick).toBe('page value')
    delete window.nextTick
  })

  it('rewrites a destructuring of window.Orvane with its fallbacks', () => {
    const rewritten = loader._rewriteGlobalOrvane('const { ref, onMounted } = window.Orvane\nconst other = window.OrvaneAPI', ID)
    expect(rewritten).toContain('const _Orvane = window.Orvane || {};')
    expect(rewritten).toContain('const _ref = ref || ((val) => ({ value: val }));')
    expect(rewritten).toContain('const _reactive = undefined;')
    expect(rewritten).toContain('const other = window.OrvaneAPI')
  })
})

describe('loading, registering and clearing', () => {
  const saveRecord = (id, config_js, extra = {}) =>
    database.records.set(id, { id, name: id, config_js, index_vue: sfc({ script: "export default { name: 'P', props: ['datas'] }", style: '.probe { color: green; }' }), editor_vue: sfc({ template: '<i class="ed"/>' }), ...extra })

  it('registers the parts under the configured names and renders the compiled part', { timeout: 20000 }, async () => {
    saveRecord('c1', "export default { component: 'ov-fancy', style: 'fancy-editor' }")
    const datas = reactive({ text: '编译好了' })
    const app = createApp({ template: '<ov-fancy :datas="datas" />', setup: () => ({ datas }) })
    const entry = await loader.loadComponent(app, 'c1')
    expect(entry.config.component).toBe('ov-fancy')
    expect(app.component('ov-fancy')).toBe(entry.component)
    expect(app.component('fancy-editor')).toBe(loader.getEditor('c1'))
    expect(await loader.loadComponent(app, 'c1')).toBe(entry)
    const host = await mountUntilDrawn(app, '.probe')
    expect(host.querySelector('.probe').textContent).toBe('编译好了')
    expect(document.getElementById('custom-style-c1-main')).not.toBeNull()
    datas.text = '改了'
    await nextTick()
    expect(host.querySelector('.probe').textContent).toBe('改了')
    app.unmount()
    host.remove()
  })

  it('a record without an editor gets the fallback editor that says its code is empty', async () => {
    saveRecord('bare', "export default { component: 'ov-bare' }", { editor_vue: '  ' })
    const app = createApp({ template: '<ov-bare-editor />' })
    await loader.loadComponent(app, 'bare')
    expect(Object.keys(app._context.components)).toEqual(['ov-bare', 'ov-bare-editor'])
    expect(app.component('ov-bare-editor')).toBe(loader.getEditor('bare'))
    const host = await mountUntilDrawn(app, '.component-error-fallback')
    expect(host.querySelector('.error-message').textContent).toBe('组件代码为空 (bare, editor)')
    expect(host.querySelector('.error-title').textContent).toBe('编辑器加载失败')
    app.unmount()
    host.remove()
  })

  it('uses the default names without configured ones', async () => {
    saveRecord('c2', "export default { text: 'plain' }")
    const app = createApp({})
    await loader.loadComponent(app, 'c2')
    expect(Object.keys(app._context.components)).toEqual(['ov-custom-component-c2', 'ov-custom-component-c2-editor'])
  })

  it.each([
    ['a library tag', "export default { component: 'ov-button' }", 'ov-button'],
    ["a library editor's name", "export default { component: 'ov-mine', style: 'buttonstyle' }", 'buttonstyle']
  ])('refuses a record that takes %s, leaving the library its own', async (_case, config, taken) => {
    saveRecord('taker', config)
    const app = createApp({})
    const own = { name: 'LibraryOwn' }
    app.component(taken, own)
    await expect(loader.loadComponent(app, 'taker')).rejects.toThrow(`组件名称 "${taken}" 已被组件库中的组件使用`)
    await loader.clearCache('taker')
    expect(app.component(taken)).toBe(own)
  })

  it('remembers a missing record as not found until its id is cleared', async () => {
    const app = createApp({})
    await expect(loader.getComponent('gone')).rejects.toThrow('请先调用loadAllComponents或设置App实例')
    const first = await loader.loadComponent(app, 'gone').catch((error) => error)
    expect(first).toBeInstanceOf(ComponentLoadError)
    expect(first.message).toBe('加载组件失败: 组件未找到: gone')
    const later = await loader.getComponent('gone').catch((error) => error)
    expect(later).toBeInstanceOf(ComponentLoadError)
    expect(later.message).toBe('组件 gone 之前加载失败: 组件未找到: gone')
    expect([first, later].map(isComponentNotFound)).toEqual([true, true])
    expect(app._context.components).toEqual({})
    await loader.clearCache('gone')
    saveRecord('gone', '')
    expect((await loader.getComponent('gone')).config.component).toBe('unknown-component')
  })

  it('tells a record that is not there from one that fails to load', async () => {
    saveRecord('taker', "export default { component: 'ov-button' }")
    const app = createApp({})
    app.component('ov-button', {})
    expect(isComponentNotFound(await loader.loadComponent(app, 'taker').catch((error) => error))).toBe(false)
    expect(isComponentNotFound(await loader.loadComponent(app, 'nowhere').catch((error) => error))).toBe(true)
  })

  it('clears one id, or all default-named registrations', async () => {
    saveRecord('own', "export default { component: 'ov-own', style: 'own-editor' }")
    saveRecord('anon', '')
    saveRecord('plain', "export default { text: 'p' }")
    const app = createApp({})
    for (const id of ['own', 'anon', 'plain']) await loader.loadComponent(app, id)
    await loader.createComponentFactory(database.records.get('own').index_vue, 'own', 'main')()
    await loader.clearCache('own')
    expect(document.getElementById('custom-style-own-main')).toBeNull()
    expect(Object.keys(app._context.components)).toEqual([
      'unknown-component', 'unknown-component-style', 'ov-custom-component-plain', 'ov-custom-component-plain-editor'
    ])
    await loader.clearCache()
    expect(Object.keys(app._context.components)).toEqual(['unknown-component', 'unknown-component-style'])
    expect(loader.componentCache.size).toBe(0)
  })
})
