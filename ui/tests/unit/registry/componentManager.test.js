import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { ElTag, ElButton } from 'element-plus'
import { ComponentManagerService } from '@/services/registry/ComponentManagerService'

const part = (name) => ({ name, render: () => null })

let manager
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  manager = new ComponentManagerService()
})
afterEach(() => vi.restoreAllMocks())

describe('what a type renders as', () => {
  it('answers HTML names, UI-kit tags and unknown types', () => {
    expect(manager.getComponentInstance('h2')).toBe('h2')
    expect(manager.getComponentInstance('el-tag')).toBe(ElTag)
    expect(manager.getComponentInstance('nobody-registered')).toBe('div')
    expect(manager.getComponentInstance('toString')).toBe('div')
    expect(manager.getComponentInstance('__proto__')).toBe('div')
  })

  it('renders a library part by its tag and its bare name, never over an HTML name', () => {
    const text = part('text')
    const span = part('span')
    manager.registerComponent('ov-text', text)
    manager.registerComponent('ov-span', span)
    expect(manager.getComponentInstance('ov-text')).toBe(text)
    expect(manager.getComponentInstance('text')).toBe(text)
    expect(manager.getComponentInstance('span')).toBe('span')
    expect(manager.getComponentInstance('ov-span')).toBe(span)
  })

  it('ignores a registration without a name or a component', () => {
    manager.registerComponent('', part('x'))
    manager.registerComponent('ov-none', null)
    expect(manager.getComponentInstance('ov-none')).toBe('div')
  })

  it('takes over the UI kit and editor globals of the application and skips the rest', () => {
    const held = part('held')
    manager.registerComponent('ov-held', held)
    manager.initializeComponents({
      ElButton,
      'ov-held': part('other'),
      'ov-new': part('new'),
      MyEditor: part('editor'),
      buttonstyle: part('buttonstyle'),
      Search: part('icon'),
      RouterView: part('router')
    })
    expect(manager.getComponentInstance('ElButton')).toBe(ElButton)
    expect(manager.getComponentInstance('ov-held')).toBe(held)
    expect(manager.getComponentInstance('MyEditor').name).toBe('editor')
    expect(manager.getComponentInstance('new').name).toBe('new')
    for (const skipped of ['buttonstyle', 'Search', 'RouterView']) expect(manager.getComponentInstance(skipped)).toBe('div')
    expect(console.log).toHaveBeenCalledWith(expect.stringContaining('新注册 3 个组件，跳过 4 个组件'))
  })
})

describe('configurations and paths', () => {
  const card = { component: 'ov-card', isContainer: true }
  beforeEach(() => {
    manager.updateComponentMappings({ componentMap: new Map([['card', card]]), componentAliases: {}, componentPaths: { 'ov-card': 'basic/card' } })
  })

  it.each([
    ['ov-card', card],
    ['card', card],
    ['ov-unknown', null],
    ['constructor', null]
  ])('gives %s the configuration %j', (type, config) => {
    expect(manager.getComponentConfig(type)).toBe(config)
  })

  it('normalises only the empty type while no aliases exist', () => {
    expect(manager.normalizeComponentType('')).toBe('div')
    expect(manager.normalizeComponentType('ov-card')).toBe('ov-card')
    expect(manager.normalizeComponentType('card')).toBe('card')
  })

  it('finds a path but no optional module for a library type', async () => {
    expect(manager.getComponentPath('ov-card')).toBe('basic/card')
    expect(manager.getComponentPath('valueOf')).toBeNull()
    expect(await manager.loadPreviewHandler('ov-card')).toBeNull()
    expect(await manager.loadExportHandler('ov-card')).toBeNull()
    expect(await manager.loadConfig('nothing')).toBeNull()
  })
})
