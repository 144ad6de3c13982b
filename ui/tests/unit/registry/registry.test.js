import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { createApp, h } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import autoComponentLoader, {
  AutoComponentLoader,
  initializeComponentLibrary,
  evaluateConfigText
} from '@/utils/autoComponentLoader'
import * as library from '@/utils/autoComponentLoader'
import { ComponentManagerService } from '@/services/registry/ComponentManagerService'
import componentManager from '@/services/registry/ComponentManagerService'
import componentFactory from '@/services/registry/componentFactory'

const configs = import.meta.glob('./fixtures/library/*/*/config.js', { eager: true })
const runtimeParts = import.meta.glob('./fixtures/library/*/*/index.vue')
const editors = import.meta.glob('./fixtures/library/*/*/editor.vue')
const alphaConfig = configs['./fixtures/library/basic/alpha/config.js'].default

const record = (id, name, config_js, extra = {}) => ({ id, name, config_js, ...extra })

function fixtureLoader(records = [], overrides = {}) {
  const compiler = { loadComponent: vi.fn(async () => ({})) }
  const loader = new AutoComponentLoader({
    configs,
    runtimeParts,
    editors,
    database: { getAllComponents: vi.fn(async () => records) },
    compiler,
    manager: new ComponentManagerService(),
    ...overrides
  })
  return { loader, compiler }
}

beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

describe('the library scan', () => {
  it('files each folder under its name, its tag and folder under its path, in category order', async () => {
    const { loader } = fixtureLoader()
    const { componentMap, componentCategories, componentPaths, componentAliases } = await loader.initialize()
    expect([...componentMap.keys()]).toEqual(['alpha', 'title-bar', 'svc'])
    expect(componentMap.get('alpha')).toBe(alphaConfig)
    expect(componentPaths).toEqual({
      'ov-alpha': 'basic/alpha', alpha: 'basic/alpha',
      'ov-title-bar': 'basic/title-bar', 'title-bar': 'basic/title-bar',
      'ov-svc': 'service/svc', svc: 'service/svc'
    })
    expect(componentAliases).toEqual({})
    expect(componentCategories.map(({ key, title }) => [key, title])).toEqual([
      ['basic', '基础组件'], ['business', '业务组件'], ['custom', '自定义组件'], ['service', '服务组件']
    ])
    expect(componentCategories[0].components).toEqual([
      { text: '阿尔法', type: '1-1', icon: '/assets/basic/button.svg', vanIcon: undefined, name: 'alpha' },
      { text: '标题栏', type: 'title-bar', icon: 'icon-zidingyimokuai', vanIcon: undefined, name: 'title-bar' }
    ])
    expect(componentCategories[3].components.map((entry) => entry.name)).toEqual(['svc'])
    expect(loader.isServiceComponent('ov-svc')).toBe(true)
    expect(loader.isServiceComponent('alpha')).toBe(false)
  })

  it('scans once; later calls hand back the same objects', async () => {
    const { loader } = fixtureLoader()
    const first = await loader.initialize()
    const second = await loader.initialize()
    expect(second.componentMap).toBe(first.componentMap)
    expect(loader.database.getAllComponents).toHaveBeenCalledOnce()
  })

  it('rescans into the same map object', async () => {
    const records = []
    const { loader } = fixtureLoader(records)
    const { componentMap } = await loader.initialize()
    records.push(record('r1', '新的', "export default { component: 'ov-fresh' }"))
    expect(await loader.refreshComponentMapping()).toBe(true)
    expect(loader.componentMap).toBe(componentMap)
    expect(componentMap.has('fresh')).toBe(true)
  })

  it('keeps the library entries when the database cannot be read', async () => {
    const { loader } = fixtureLoader([], { database: { getAllComponents: async () => { throw new Error('closed') } } })
    const { componentMap } = await loader.initialize()
    expect(componentMap.size).toBe(3)
  })
})

describe('custom components from the database', () => {
  const records = [
    record('id-1', '花式', "// made outside\nexport default {\n  component: 'ov-fancy', // its tag\n  text: '花哨', url: 'http://example.invalid/a'\n}"),
    record('id-2', '无标签', "export default { text: 'no tag' }"),
    record('id-3', '紧贴', "export default{ component: 'ov-tight' }"),
    record('id-4', '坏的', 'export default { component: '),
    record('id-5', '覆盖', "export default { component: 'ov-alpha', text: '覆盖的' }", { icon_data: 'data:image/png;base64,AA' }),
    record('id-6', '无前缀', "({ component: 'plain', icon: '/x.svg' })"),
    record('id-7', '花式二', "export default { component: 'ov-fancy', text: '第二' }"),
    record('id-8', '空', '')
  ]

  // A tag of the library stays the library's: the palette's own tile keeps its entry.
  it('enters readable records with a tag of their own and skips the rest', async () => {
    const { loader } = fixtureLoader(records)
    const { componentMap, componentCategories, componentPaths } = await loader.initialize()
    const custom = componentCategories.find((category) => category.key === 'custom').components
    expect(custom).toEqual([
      { text: '花哨', type: 'fancy', icon: '/assets/basic/default.svg', vanIcon: undefined, name: 'fancy' },
      { text: '无前缀', type: 'plain', icon: '/x.svg', vanIcon: undefined, name: 'plain' },
      { text: '第二', type: 'fancy', icon: '/assets/basic/default.svg', vanIcon: undefined, name: 'fancy' }
    ])
    expect(componentMap.get('fancy')).toMatchObject({ text: '第二', _isDatabaseComponent: true, _databaseId: 'id-7' })
    expect(componentMap.get('alpha')).toBe(alphaConfig)
    expect(componentPaths['ov-alpha']).toBe('basic/alpha')
    expect(componentCategories[0].components[0].name).toBe('alpha')
    expect(componentPaths['ov-fancy']).toBe('custom/fancy')
    expect(componentPaths.plain).toBe('custom/plain')
    expect(componentMap.has('tight')).toBe(false)
  })

  it.each([
    ["export default {\n  a: 1 // a comment\n}", { a: 1 }],
    ["export default { url: 'http://example.invalid//x' }", { url: 'http://example.invalid//x' }],
    ['export default  [1, 2]', [1, 2]],
    ["({ b: 'x' })", { b: 'x' }]
  ])('reads %j', (text, expected) => {
    expect(evaluateConfigText(text)).toEqual(expected)
  })

  it.each(['export default{ a: 1 }', 'export default { a: ', 'not a config'])('refuses %j', (text) => {
    expect(() => evaluateConfigText(text)).toThrow()
  })
})

describe('names and paths', () => {
  let loader
  beforeEach(async () => {
    ({ loader } = fixtureLoader([record('c1', 'c', "export default { component: 'ov-fancy' }")]))
    await loader.initialize()
  })

  it.each([
    ['ov-alpha', 'basic/alpha'],
    ['alpha', 'basic/alpha'],
    ['basic/alpha', 'basic/alpha'],
    ['ov-fancy', 'custom/fancy'],
    ['ov-nothing', null],
    ['toString', null],
    ['__proto__', null]
  ])('resolves %s to %s', (type, path) => {
    expect(loader.resolveComponentPath(type)).toBe(path)
  })

  it('normalises an empty type to div and leaves others as they are', () => {
    expect(loader.normalizeComponentType('')).toBe('div')
    expect(loader.normalizeComponentType('ov-alpha')).toBe('alpha')
    expect(loader.normalizeComponentType('span')).toBe('span')
    loader.generateAliasesForComponent('x')
    expect(loader.componentAliases).toEqual({ x: 'ov-x', 'el-x': 'ov-x', 'ov-x': 'ov-x', 'x-component': 'ov-x' })
  })

  it('finds no optional preview or configuration module', async () => {
    expect(await loader.loadComponentPreview('alpha')).toBeNull()
    expect(await loader.loadComponentConfig('alpha')).toBeNull()
    expect(await loader.supportsPreview('alpha')).toBe(false)
  })
})

describe('registration with the application', () => {
  it('registers run-time parts as "ov-" + folder and editors as folder + "style", skipping held names', async () => {
    const records = [record('c1', 'c', "export default { component: 'ov-fancy' }")]
    const { loader, compiler } = fixtureLoader(records)
    const app = createApp({ render: () => null })
    const held = { render: () => h('i') }
    app.component('ov-svc', held)
    loader.registerComponents(app)
    expect(Object.keys(app._context.components)).toEqual([
      'ov-svc', 'ov-alpha', 'ov-title-bar', 'alphastyle', 'title-barstyle', 'svcstyle'
    ])
    expect(app.component('ov-svc')).toBe(held)
    expect(loader.manager.getComponentInstance('alpha')).toBe(app.component('ov-alpha'))
    await flushPromises()
    expect(compiler.loadComponent).toHaveBeenCalledWith(app, 'c1')
  })

  it('renders a lazily loaded library part once its module arrives', { timeout: 20000 }, async () => {
    const { loader } = fixtureLoader()
    const probe = { template: '<ov-alpha :datas="{ text: \'加载了\' }" />' }
    const wrapper = mount(probe, { global: { plugins: [{ install: (app) => loader.registerComponents(app) }] } })
    await vi.waitFor(async () => {
      await flushPromises()
      expect(wrapper.find('.alpha').text()).toBe('加载了')
    }, { timeout: 15000 })
    const { default: part } = await import('./fixtures/library/basic/alpha/index.vue')
    expect(loader.manager.loadedPart('ov-alpha')).toBe(part)
  })

  it('registers nothing without an application', () => {
    const { loader } = fixtureLoader()
    loader.registerComponents(null)
    expect(console.error).toHaveBeenCalledWith('[AutoComponentLoader] 无法注册组件，应用实例为空')
  })
})

describe('the published library', () => {
  it('points the module bindings at the loader and hands the maps to the type manager', async () => {
    vi.spyOn(autoComponentLoader.database, 'getAllComponents').mockResolvedValue([])
    const { componentMap } = await initializeComponentLibrary()
    expect(library.componentMap).toBe(componentMap)
    expect(library.componentCategories).toBe(autoComponentLoader.componentCategories)
    expect(componentManager.componentMap).toBe(componentMap)
  })

  it('holds a configuration folder for each library component with its run-time part and editor', () => {
    const folders = (table) => Object.keys(table).map((path) => path.split('/').slice(-3, -1).join('/'))
    expect(folders(autoComponentLoader.runtimeParts)).toEqual(folders(autoComponentLoader.configs))
    expect(folders(autoComponentLoader.editors)).toEqual(folders(autoComponentLoader.configs))
    for (const [path, module] of Object.entries(autoComponentLoader.configs)) {
      const [category, folder] = path.split('/').slice(-3, -1)
      const config = module.default
      expect(['basic', 'service']).toContain(category)
      expect(config.component).toBe(`ov-${folder}`)
      expect(typeof config.text).toBe('string')
      expect(config.defaultSize).toEqual({ width: expect.any(Number), height: expect.any(Number) })
      expect(Object.hasOwn(config.setStyle, 'componentName')).toBe(true)
      expect(Object.hasOwn(config.setStyle, 'id')).toBe(false)
      expect(!!config.isServiceComponent).toBe(category === 'service')
    }
  })
})

describe('the factory', () => {
  beforeEach(async () => {
    const { loader } = fixtureLoader()
    await loader.initialize()
    library.componentMap.clear()
    for (const [name, config] of loader.componentMap) library.componentMap.set(name, config)
  })

  it('hands out deep copies without undefined members', () => {
    const copy = componentFactory.createComponent('alpha')
    expect(copy.setStyle).toEqual({ componentName: '', text: 'A', list: [{ v: 1 }] })
    expect(Object.hasOwn(copy.setStyle, 'max')).toBe(false)
    copy.setStyle.list[0].v = 9
    expect(alphaConfig.setStyle.list[0].v).toBe(1)
    expect(componentFactory.getComponentProperties('alpha')).toBe(alphaConfig.setStyle)
  })

  it.each(['nothing', 'toString', '__proto__'])('answers the unknown name %s with null', (name) => {
    expect(componentFactory.createComponent(name)).toBeNull()
    expect(console.error).toHaveBeenCalledWith(`组件 ${name} 不存在`)
  })

  it('enters an extension configuration only with component, style and setStyle', () => {
    expect(componentFactory.loadExtensionComponent({ component: 'ov-ext', style: 'extstyle', setStyle: {} })).toBe(true)
    expect(library.componentMap.has('ov-ext')).toBe(true)
    expect(componentFactory.loadExtensionComponent({ component: 'ov-bad' })).toBe(false)
  })
})
