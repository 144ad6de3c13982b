import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import Menu, { menuIcon, placeInside } from '@/components/library/service/rightclickmenu/index.vue'
import MenuEditor, { bindableNodes, nodeIconOf, nodeLabelOf } from '@/components/library/service/rightclickmenu/editor.vue'
import menuConfig from '@/components/library/service/rightclickmenu/config.js'
import * as icons from '@element-plus/icons-vue'

const designer = vi.hoisted(() => ({ canvasComponents: [], registry: new Map() }))
vi.mock('@/stores/designStore', async () => {
  const { reactive } = await import('vue')
  const store = reactive(designer)
  return { useDesignStore: () => store }
})
vi.mock('@/utils/autoComponentLoader', () => ({ autoComponentLoader: { get componentMap() { return designer.registry } } }))

let events
const mounted = []
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  mounted.splice(0).forEach((wrapper) => wrapper.unmount())
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const clicks = () => events.filter((event) => event.eventType === 'click').map((event) => event.data)

function element(id, parent = document.body) {
  const node = document.createElement('button')
  node.id = id
  node.getBoundingClientRect = () => ({ left: 100, top: 40, width: 80, height: 20 })
  parent.appendChild(node)
  return node
}

function rightClick(target, x = 30, y = 50) {
  const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y })
  target.dispatchEvent(event)
  return event
}

function place(overrides) {
  const datas = newDatas(menuConfig, overrides)
  mounted.push(mountPart(Menu, datas))
  return { datas, api: window.OrvaneAPI.getComponent(datas.id) }
}

const menu = () => document.querySelector('.rightclick-menu')
const labels = () => [...document.querySelectorAll('.rightclick-menu .menu-item')].map((item) => [item.querySelector('.menu-item-label').textContent, item.classList.contains('disabled')])

describe('menu icon values', () => {
  it.each([
    ['', icons.Document, '#606266'],
    ['element-icon-Edit|#52c41a', icons.Edit, '#52c41a'],
    ['Delete', icons.Delete, '#606266'],
    ['Delete|', icons.Delete, '#606266'],
    ['NoSuchIcon|red', null, 'red']
  ])('%j', (value, component, color) => {
    expect(menuIcon(value)).toEqual({ component, color })
  })
})

describe('menu placement', () => {
  const window = { innerWidth: 800, innerHeight: 600 }
  it.each([
    [{ x: 795, y: 100 }, { x: 670, y: 100 }],
    [{ x: 2, y: 590 }, { x: 10, y: 490 }],
    [{ x: 300, y: 300 }, { x: 300, y: 300 }]
  ])('%j', (at, placed) => {
    expect(placeInside(at, { width: 120, height: 100 }, window)).toEqual(placed)
  })
})

describe('right-click menu service', () => {
  it('opens the default items at the pointer on a bound component, suppressing the browser menu', async () => {
    const button = element('ov-button-1a2b3c4d')
    const free = element('ov-button-00000000')
    place({ boundComponents: ['ov-button-1a2b3c4d'] })
    expect(rightClick(free).defaultPrevented).toBe(false)
    await settle()
    expect(menu()).toBeNull()
    expect(rightClick(button).defaultPrevented).toBe(true)
    await settle()
    await nextTick()
    expect(labels()).toEqual([['复制', false], ['编辑', false], ['删除', false]])
    expect([menu().style.left, menu().style.top]).toEqual(['30px', '50px'])
  })

  it('lets the nearest component id decide', async () => {
    const card = element('ov-card-11111111')
    const inner = element('ov-button-22222222', card)
    const plain = document.createElement('span')
    card.appendChild(plain)
    place({ boundComponents: ['ov-card-11111111'] })
    expect(rightClick(inner).defaultPrevented).toBe(false)
    expect(rightClick(plain).defaultPrevented).toBe(true)
  })

  it('reports the chosen item with a plain target and closes after the hide delay', async () => {
    vi.useFakeTimers()
    const button = element('ov-button-1a2b3c4d')
    window.OrvaneAPI._register('ov-button-1a2b3c4d', '提交按钮', {})
    const { datas } = place({ boundComponents: ['ov-button-1a2b3c4d'], position: 'center', componentName: '' })
    rightClick(button, 5, 6)
    await vi.runAllTimersAsync()
    expect([menu().style.left, menu().style.top]).toEqual(['140px', '50px'])
    document.querySelectorAll('.rightclick-menu .menu-item')[1].click()
    expect(clicks()).toEqual([{
      menuId: datas.id, itemId: 'edit', itemLabel: '编辑',
      targetComponent: { id: 'ov-button-1a2b3c4d', name: '提交按钮', type: 'button' },
      mousePosition: { x: 5, y: 6 }, timestamp: expect.any(Number)
    }])
    await vi.advanceTimersByTimeAsync(99)
    expect(menu()).not.toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    expect(menu()).toBeNull()
  })

  it('reopening within the hide delay keeps the menu open', async () => {
    vi.useFakeTimers()
    const { api } = place()
    api.showMenu(100, 200)
    await vi.advanceTimersByTimeAsync(0)
    api.hideMenu()
    await vi.advanceTimersByTimeAsync(50)
    api.showMenu(120, 220)
    await vi.advanceTimersByTimeAsync(500)
    expect(menu()).not.toBeNull()
    expect(menu().style.left).toBe('120px')
  })

  it('hides disabled items, greys items without a flag and sends nothing for them', async () => {
    const { api } = place({ menuItems: [{ id: 'a', label: '甲', enabled: false }, { id: 'b', label: '乙' }, { id: 'c', label: '丙', enabled: true, shortcut: 'Ctrl+C' }] })
    api.showMenu(100, 200)
    await settle()
    expect(labels()).toEqual([['乙', true], ['丙', false]])
    expect(document.querySelector('.menu-item-shortcut').textContent).toBe('Ctrl+C')
    document.querySelector('.rightclick-menu .menu-item').click()
    document.querySelectorAll('.rightclick-menu .menu-item')[1].click()
    expect(clicks().map((click) => [click.itemId, click.targetComponent])).toEqual([['c', null]])
  })

  it('a click outside or on the overlay closes the menu, a click inside does not', async () => {
    vi.useFakeTimers()
    const { api } = place({ hideDelay: 0 })
    api.showMenu(10, 10)
    await vi.advanceTimersByTimeAsync(0)
    document.querySelector('.menu-content').click()
    await vi.advanceTimersByTimeAsync(0)
    expect(menu()).not.toBeNull()
    rightClick(document.querySelector('.menu-overlay'))
    await vi.advanceTimersByTimeAsync(0)
    expect(menu()).toBeNull()
  })

  it('keeps its lists through host calls and answers none of its commands', async () => {
    const { datas, api } = place()
    api.addBoundComponent('ov-a-1')
    api.addBoundComponent('ov-a-1')
    api.addBoundComponent('ov-b-2')
    api.removeBoundComponent('ov-a-1')
    api.addMenuItem({ id: 'x', label: 'X', enabled: true })
    api.removeMenuItem('copy')
    expect(api.getBoundComponents()).toEqual(['ov-b-2'])
    expect(api.getMenuItems().map((item) => item.id)).toEqual(['edit', 'delete', 'x'])
    command(datas, 'setMenuItems', 'none')
    command(datas, 'setBoundComponents', ['ov-c-3'])
    command(datas, 'showMenu', { x: 1, y: 2 })
    command(datas, 'hideMenu')
    await settle()
    expect(datas.menuItems).toEqual([])
    expect(datas.boundComponents).toEqual(['ov-c-3'])
    expect(events.filter((event) => ['response', 'error'].includes(event.eventType))).toEqual([])
  })

  it('stops listening at unmount', async () => {
    const button = element('ov-button-1a2b3c4d')
    place({ boundComponents: ['ov-button-1a2b3c4d'] })
    mounted.pop().unmount()
    expect(rightClick(button).defaultPrevented).toBe(false)
  })
})

describe('right-click menu editor', () => {
  const registry = new Map([
    ['button', { text: '按钮', icon: '/assets/basic/button.svg' }],
    ['message', { text: '消息提示', icon: 'message', isServiceComponent: true }],
    ['ov-custom', { text: '我的组件', icon: '' }]
  ])
  const node = (id, type, extra = {}) => ({ id, type, name: '', props: { datas: { id } }, ...extra })

  it.each([
    [node('ov-button-1a2b3c4d', 'ov-button', { name: '按钮1' }), '按钮1 (Button) - 1a2b3c4d', '/assets/basic/button.svg'],
    [node('ov-custom-12345678', 'ov-custom', { visible: false }), '未命名 (我的组件) - 12345678 [隐藏]', 'Document'],
    [node('el-button-abcdefgh', 'el-button', { props: { datas: { componentName: '提交' } } }), '提交 (el-button) - abcdefgh', 'Document']
  ])('label and icon of %j', (given, label, icon) => {
    expect(nodeLabelOf(given, registry)).toBe(label)
    expect(nodeIconOf(given, registry)).toBe(icon)
  })

  it('never offers the menu itself or another service', () => {
    const nodes = [node('service-rightclickmenu-1', 'ov-rightclickmenu'), node('service-message-2', 'ov-message'), node('ov-button-3', 'ov-button')]
    expect(bindableNodes(nodes, 'service-rightclickmenu-1', registry).map((item) => item.id)).toEqual(['ov-button-3'])
  })

  function editorOn(nodes, datas) {
    designer.registry = registry
    designer.canvasComponents = nodes
    return mountEditor(MenuEditor, datas)
  }

  it('lists only bound top-level nodes and binds ticked ones once', async () => {
    const datas = newDatas(menuConfig, { boundComponents: ['ov-button-aaaaaaaa', 'ov-tree-nested00'] })
    const wrapper = editorOn([node('ov-button-aaaaaaaa', 'ov-button'), node('ov-input-bbbbbbbb', 'ov-input'), { ...node(datas.id, 'ov-rightclickmenu') }], datas)
    expect(wrapper.findAll('.bound-row').map((row) => row.text())).toEqual(['未命名 (Button) - aaaaaaaa'])
    await wrapper.findAll('button').find((button) => button.text() === '添加绑定组件').trigger('click')
    await settle()
    const boxes = [...document.querySelectorAll('.rightclick-selector .candidate input')]
    expect(boxes).toHaveLength(2)
    for (const box of boxes) {
      box.click()
      await nextTick()
    }
    const confirm = [...document.querySelectorAll('.rightclick-selector button')].find((button) => button.textContent.includes('已选择'))
    expect(confirm.textContent).toContain('确定 (已选择 2 个)')
    confirm.click()
    await settle()
    expect(datas.boundComponents).toEqual(['ov-button-aaaaaaaa', 'ov-tree-nested00', 'ov-input-bbbbbbbb'])
    wrapper.unmount()
  })

  it('saves an item only with a label and an id, and cancelling an edit keeps the item', async () => {
    const datas = newDatas(menuConfig)
    const wrapper = editorOn([], datas)
    const dialogButton = (text) => [...document.querySelectorAll('.rightclick-item button')].find((button) => button.textContent.trim() === text)
    const type = async (index, text) => {
      const field = document.querySelectorAll('.rightclick-item input')[index]
      field.value = text
      field.dispatchEvent(new Event('input'))
      await nextTick()
    }
    await wrapper.findAll('button').find((button) => button.text() === '添加菜单项').trigger('click')
    await settle()
    // the icon is the resource field, storing the icon id with its colour
    const iconField = wrapper.findComponent({ name: 'ResourceEditor' })
    expect(iconField.props()).toMatchObject({ resourceType: 'icons', valueMode: 'name', modelValue: 'Document', placeholder: '选择图标' })
    iconField.vm.$emit('update:modelValue', 'element-icon-Edit|#52c41a')
    await type(0, '刷新')
    dialogButton('添加').click()
    await settle()
    expect(datas.menuItems).toHaveLength(3)
    expect(document.querySelector('.rightclick-item')).not.toBeNull()
    await type(1, 'refresh')
    dialogButton('添加').click()
    await settle()
    expect(datas.menuItems.at(-1)).toEqual({ id: 'refresh', label: '刷新', icon: 'element-icon-Edit|#52c41a', enabled: true, shortcut: '' })
    await wrapper.findAll('.item-row')[0].trigger('click')
    await settle()
    await type(0, '改了')
    dialogButton('取消').click()
    await settle()
    expect(datas.menuItems[0].label).toBe('复制')
    await wrapper.findAll('.item-row')[0].find('.el-button--danger').trigger('click')
    expect(datas.menuItems.map((item) => item.id)).toEqual(['edit', 'delete', 'refresh'])
    expect(document.querySelector('.rightclick-item .el-dialog')?.style.display ?? 'none').toBe('none')
    wrapper.unmount()
  })
})
