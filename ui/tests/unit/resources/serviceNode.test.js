import { describe, expect, it } from 'vitest'
import { buildServiceNode, serviceItemOf, serviceItemsOf } from '@/components/panels/ServiceComponentDialog/serviceNode.js'
import { deepClone } from '@/utils/deepClone.js'

// The service folders of the library as the registry keys them.
const SERVICES = Object.entries(import.meta.glob('@/components/library/service/*/config.js', { eager: true, import: 'default' }))
  .map(([path, config]) => [path.split('/').at(-2), config])

describe('service items', () => {
  it('list only the service components, in map order, with their service info', () => {
    const map = new Map([['button', { text: '按钮', isServiceComponent: false }], ...SERVICES, ['mine', { text: '我的', isServiceComponent: true }]])
    const items = serviceItemsOf(map)
    expect(items.map((item) => item.name)).toEqual([...SERVICES.map(([name]) => name), 'mine'])
    for (const [name, config] of SERVICES) {
      expect(items.find((item) => item.name === name)).toMatchObject({ text: config.text, description: config.serviceInfo.description, config })
    }
  })

  it.each([
    [{ text: 'T', icon: 'i', serviceInfo: { icon: 'Bell', description: 'd', category: 'c' } }, { text: 'T', icon: 'Bell', description: 'd', category: 'c' }],
    [{ icon: 'i' }, { text: 'x', icon: 'i', description: '服务组件', category: 'other' }],
    [{}, { text: 'x', icon: 'Document', description: '服务组件', category: 'other' }]
  ])('fall back for %j', (config, expected) => {
    expect(serviceItemOf('x', config)).toMatchObject(expected)
  })
})

describe('service nodes', () => {
  it.each(SERVICES)('%s becomes a hidden top-level node', (name, config) => {
    const item = serviceItemOf(name, config)
    const node = buildServiceNode(item, deepClone(config), 1700000000000)
    expect(node.id).toBe(`service-${name}-1700000000000`)
    expect(node.component).toBe(name)
    expect(node.type).toBe(config.type)
    expect(node.style).toEqual({ position: 'absolute', display: 'none', width: '100px', height: '32px', left: '100px', top: '100px' })
    expect(node.props).toEqual({ isServiceComponent: true, datas: { ...config.setStyle, id: node.id, text: config.setStyle.text || item.text } })
    expect(node).not.toHaveProperty('setStyle')
    expect(node.serviceInfo).toEqual(config.serviceInfo)
  })

  it('take the item text only when the defaults have no text', () => {
    const menu = { component: 'ov-rightclickmenu', text: '右键菜单', isServiceComponent: true, style: 'x', setStyle: { componentName: '右键菜单', text: '' } }
    const node = buildServiceNode(serviceItemOf('rightclickmenu', menu), deepClone(menu), 1)
    expect(node.props.datas).toMatchObject({ text: '右键菜单', componentName: '右键菜单' })
    const message = { text: '消息提示', setStyle: { text: '消息提示服务' } }
    expect(buildServiceNode(serviceItemOf('message', message), deepClone(message), 1).props.datas.text).toBe('消息提示服务')
  })

  it('keep the node id over an id in the defaults', () => {
    const config = { text: 'T', setStyle: { id: 'stale' } }
    expect(buildServiceNode(serviceItemOf('t', config), deepClone(config), 5).props.datas.id).toBe('service-t-5')
  })
})
