import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { h, reactive, nextTick } from 'vue'
import { mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import componentBridgeService from '@/services/bridge/ComponentBridgeService'
import Tabs from '@/components/library/basic/tabs/index.vue'
import tabsConfig from '@/components/library/basic/tabs/config.js'

let events
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  events = []
  vi.spyOn(componentBridgeService, 'sendMessage').mockImplementation((eventType, _datas, data) => events.push({ eventType, data }))
})
afterEach(() => vi.restoreAllMocks())

let serial = 0
function placeTabs(overrides = {}) {
  const datas = reactive({ ...structuredClone(tabsConfig.setStyle), id: `ov-tabs-${++serial}`, ...overrides })
  const slots = Object.fromEntries(['1', '2', '3', '9'].map((name) => [`${datas.id}-${name}`, () => h('span', { class: `child-${name}` })]))
  const wrapper = mount(Tabs, { props: { datas }, slots, global: { plugins: [ElementPlus] }, attachTo: document.body })
  const command = async (action, data) => {
    componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId: 'm-1' })
    await nextTick()
    await nextTick()
  }
  const visibleSections = () =>
    wrapper.findAll('.el-tab-pane').filter((pane) => pane.isVisible()).map((pane) => pane.find('[data-section-id]').attributes('data-section-id'))
  return { datas, wrapper, command, visibleSections }
}

describe('tabs sections', () => {
  it('gives each tab a section named by the id and the tab name, holding that tab\'s children', () => {
    const { datas, wrapper } = placeTabs()
    const sections = wrapper.findAll('[data-section-id]')
    expect(sections.map((section) => section.attributes('data-section-id'))).toEqual(['1', '2', '3'].map((name) => `${datas.id}-${name}`))
    expect(sections[1].find('.child-2').exists()).toBe(true)
    wrapper.unmount()
  })

  it('shows two fallback tabs when the items are absent', () => {
    const { wrapper } = placeTabs({ tabItems: undefined })
    expect(wrapper.findAll('.tab-text').map((label) => label.text())).toEqual(['Tab 1', 'Tab 2'])
    wrapper.unmount()
  })

  it('a renamed tab no longer draws the children of its old name, and renaming back shows them', async () => {
    const { datas, wrapper } = placeTabs()
    datas.tabItems[0].name = '9'
    await nextTick()
    expect(wrapper.find('.child-1').exists()).toBe(false)
    datas.tabItems[0].name = '1'
    await nextTick()
    expect(wrapper.find('.child-1').exists()).toBe(true)
    wrapper.unmount()
  })
})

describe('tabs commands', () => {
  it('switches, adds in place or at the end, and removes tabs without replying', async () => {
    const { datas, wrapper, command } = placeTabs()
    await command('switchTab', '2')
    await command('addTab', { name: '2', label: '改名' })
    await command('addTab', { name: '4', label: '新标签', activate: true })
    await command('addTab', { label: '无名' })
    expect(datas.tabItems.map((tab) => [tab.name, tab.label])).toEqual([
      ['1', '用户管理'], ['2', '改名'], ['3', '角色管理'], ['4', '新标签']
    ])
    await command('removeTab', '4')
    await command('getActiveTab')
    expect(events).toEqual([{ eventType: 'getActiveTabResponse', data: { activeTab: '1', content: '用户管理内容区域', messageId: 'm-1' } }])
    wrapper.unmount()
  })

  it('removing the only tab keeps the active name, and reports an empty content for it', async () => {
    const { wrapper, command } = placeTabs({ tabItems: [{ label: 'A', name: 'a', content: 'x' }], defaultActive: 'a' })
    await command('updateTabContent', { tabName: 'a', content: '<b>y</b>' })
    await command('removeTab', 'a')
    await command('getActiveTab')
    expect(events.at(-1).data).toEqual({ activeTab: 'a', content: '', messageId: 'm-1' })
    wrapper.unmount()
  })

  it('a default tab set in the editor becomes active and sends no event', async () => {
    const { datas, wrapper, visibleSections } = placeTabs()
    datas.defaultActive = '3'
    await nextTick()
    await nextTick()
    expect(visibleSections()).toEqual([`${datas.id}-3`])
    expect(events).toEqual([])
    wrapper.unmount()
  })
})

describe('tabs events', () => {
  it('reports a click and the change of tab with plain fields, and nothing for a disabled tab', async () => {
    const { datas, wrapper } = placeTabs()
    datas.tabItems[2].disabled = true
    await nextTick()
    const tabs = wrapper.findAll('.el-tabs__item')
    await tabs[1].trigger('click')
    await tabs[2].trigger('click')
    await nextTick()
    expect(events).toEqual([
      { eventType: 'click', data: { event: 'tabClick', tabName: '2', tabLabel: '配置管理' } },
      { eventType: 'change', data: { event: 'tabChange', tabName: '2' } }
    ])
    wrapper.unmount()
  })
})
