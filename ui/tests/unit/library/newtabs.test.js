import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import NewTabs, { sliderStyleOf } from '@/components/library/basic/newtabs/index.vue'
import NewTabsEditor from '@/components/library/basic/newtabs/editor.vue'
import config from '@/components/library/basic/newtabs/config.js'
import { addTab, chooseLook, deleteTab, fillEditorDefaults, keepActiveInList } from '@/components/library/basic/newtabs/tabListRules.js'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'

let events
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const ids = (...names) => names.map((id) => ({ id, label: id.toUpperCase(), active: false }))

function place(overrides = {}) {
  const datas = newDatas(config, overrides)
  const wrapper = mountPart(NewTabs, datas)
  const items = () => wrapper.findAll('.tab-item')
  return { datas, wrapper, items, api: () => window.OrvaneAPI.getComponent(datas.id) }
}

describe('pill slider style', () => {
  const gradient = 'linear-gradient(135deg, #112233, #112233dd)'
  it.each([
    ['no tabs', [], 'a', 'top', {}],
    ['second of four, on top', ids('a', 'b', 'c', 'd'), 'b', 'top', { width: '25%', left: '25%', top: '4px', bottom: '4px', background: gradient }],
    ['no tab active counts as the first', ids('a', 'b'), 'zz', 'bottom', { width: '50%', left: '0%', top: '4px', bottom: '4px', background: gradient }],
    ['third of four, at the left', ids('a', 'b', 'c', 'd'), 'c', 'left', { height: '25%', top: '50%', width: 'calc(100% - 8px)', left: '4px', right: '4px', background: gradient }],
    ['only tab, at the right', ids('a'), 'a', 'right', { height: '100%', top: '0%', width: 'calc(100% - 8px)', left: '4px', right: '4px', background: gradient }]
  ])('%s', (_case, tabs, active, position, style) => {
    expect(sliderStyleOf(tabs, active, position, '#112233')).toEqual(style)
  })

  it('follows the active tab when a tab before it is removed', async () => {
    const { datas, wrapper, api } = place({ tabsStyle: 'pill', activeTab: 'tab3' })
    const slider = () => wrapper.find('.slider').attributes('style')
    expect(slider()).toContain('left: 50%')
    api().removeTab('tab1')
    await nextTick()
    expect(datas.activeTab).toBe('tab3')
    expect(slider()).toContain('left: 33.33')
  })
})

describe('enhanced tabs rendering and clicks', () => {
  it('draws one item per tab with its colour and the classes of look, position and size', () => {
    const { datas, wrapper, items } = place({ position: 'left', size: 'large', tabsStyle: 'rounded' })
    expect(wrapper.classes()).toEqual(expect.arrayContaining(['ov-newtabs', 'tabs-position-left', 'tabs-size-large']))
    expect(wrapper.find('.tabs-nav-wrapper').classes()).toEqual(expect.arrayContaining(['tabs-style-rounded', 'tabs-animated']))
    expect(wrapper.find('.tabs-nav').attributes('id')).toBe(datas.id)
    expect(items().map((item) => item.text())).toEqual(['精选', '歌单广场', '排行榜', '歌手'])
    expect(items()[0].classes()).toContain('active')
    expect(items()[0].attributes('style')).toContain('background: #ffffff')
    expect(items()[1].attributes('style')).toContain('color: #595959')
    expect(wrapper.find('.slider').exists()).toBe(false)
  })

  it('a click, even on the active tab, activates it and reports plain fields that survive cloning', async () => {
    const { datas, items } = place()
    await items()[0].trigger('click')
    await items()[2].trigger('click')
    expect(datas.activeTab).toBe('tab3')
    expect(events.map((event) => [event.eventType, event.data])).toEqual([
      ['click', { activeTab: 'tab1', tabData: { id: 'tab1', label: '精选', active: true }, index: 0 }],
      ['click', { activeTab: 'tab3', tabData: { id: 'tab3', label: '排行榜', active: false }, index: 2 }]
    ])
    expect(() => structuredClone(events.map((event) => event.data))).not.toThrow()
  })

  it('while disabled, clicks send nothing and setActiveTab changes nothing, but removeTab still moves the active tab', async () => {
    const { datas, items, api } = place({ disabled: true })
    expect(items()[0].element.closest('.tabs-disabled')).not.toBeNull()
    await items()[1].trigger('click')
    api().setActiveTab('tab2')
    expect(datas.activeTab).toBe('tab1')
    expect(events).toEqual([])
    api().removeTab('tab1')
    expect(datas.activeTab).toBe('tab2')
  })
})

describe('enhanced tabs host methods', () => {
  it.each([
    ['setTabsStyle', 'tabsStyle', ['rounded', 'pill', 'underline'], ['none', '', null]],
    ['setPosition', 'position', ['left', 'right', 'bottom', 'top'], ['middle', 'TOP', undefined]]
  ])('%s takes only its listed values', (method, key, accepted, refused) => {
    const { datas, api } = place()
    for (const value of accepted) {
      api()[method](value)
      expect(datas[key]).toBe(value)
    }
    for (const value of refused) {
      api()[method](value)
      expect(datas[key]).toBe(accepted.at(-1))
    }
  })

  it('adds only new ids with both fields, updates and removes in place, copies only given colours', () => {
    const { datas, api } = place()
    api().addTab({ id: 'tab2', label: '重复' })
    api().addTab({ id: 'tab9' })
    api().addTab({ id: 'tab5', label: '电台', extra: 'x' })
    expect(datas.tabsData.map((tab) => tab.label)).toEqual(['精选', '歌单广场', '排行榜', '歌手', '电台'])
    expect(datas.tabsData.at(-1)).toEqual({ id: 'tab5', label: '电台', active: false })
    api().updateTab('tab5', { label: '广播' })
    api().updateTab('nope', { label: 'x' })
    expect(datas.tabsData.at(-1).label).toBe('广播')
    api().setColors({ activeColor: '#000000', normalColor: '' })
    expect([datas.activeColor, datas.normalColor]).toEqual(['#000000', '#595959'])
    api().setDisabled(1)
    expect(api().getDisabled()).toBe(true)
  })

  it('answers getDisabled with a boolean and leaves its setters without a reply', async () => {
    const { datas } = place()
    for (const [action, data] of [['setActiveTab', 'tab2'], ['setTabsStyle', 'pill'], ['setPosition', 'right'], ['setDisabled', 1], ['getDisabled']]) {
      command(datas, action, data, `m-${action}`)
    }
    await settle()
    expect(datas).toMatchObject({ activeTab: 'tab2', tabsStyle: 'pill', position: 'right', disabled: true })
    expect(events.map((event) => [event.eventType, event.data])).toEqual([
      ['response', { action: 'getDisabled', result: true, messageId: 'm-getDisabled' }]
    ])
  })
})

describe('enhanced tabs editor rules', () => {
  it('fills empty keys, the two flags only when absent, and a tab list that is not a non-empty array', () => {
    const datas = { tabsStyle: '', activeColor: null, disabled: false, tabsData: [], componentName: '' }
    fillEditorDefaults(datas)
    expect(datas).toMatchObject({ tabsStyle: 'underline', activeColor: '#ff4d4f', disabled: false, animated: true, position: 'top', size: 'default' })
    expect(datas.tabsData).toEqual(config.setStyle.tabsData)
    expect(datas.tabsData).not.toBe(config.setStyle.tabsData)
    const own = { tabsData: ids('x'), activeTab: 'x', animated: false }
    fillEditorDefaults(own)
    expect(own).toMatchObject({ tabsData: ids('x'), activeTab: 'x', animated: false })
  })

  it.each([
    ['underline', '#667eea', '#ff4d4f'],
    ['underline', '#123456', '#123456'],
    ['pill', '#667eea', '#667eea']
  ])('choosing %s turns an active colour %s into %s', (look, before, after) => {
    const datas = { activeColor: before }
    chooseLook(datas, look)
    expect(datas).toEqual({ tabsStyle: look, activeColor: after })
  })

  it('adds after a delete can repeat an id; the last tab cannot go; deleting the active tab activates the first', () => {
    const datas = structuredClone({ tabsData: config.setStyle.tabsData, activeTab: 'tab2' })
    expect(deleteTab(datas, 1)).toBe('')
    expect(datas.activeTab).toBe('tab1')
    addTab(datas)
    expect(datas.tabsData.map((tab) => tab.id)).toEqual(['tab1', 'tab3', 'tab4', 'tab4'])
    expect(datas.tabsData.at(-1)).toEqual({ id: 'tab4', label: '标签4', active: false })
    const single = { tabsData: ids('only'), activeTab: 'only' }
    expect(deleteTab(single, 0)).toBe('至少需要保留一个标签')
    expect(single.tabsData).toHaveLength(1)
  })

  it('a list that no longer holds the active id makes its first tab active', () => {
    const datas = { tabsData: ids('a', 'b'), activeTab: 'gone' }
    keepActiveInList(datas)
    expect(datas.activeTab).toBe('a')
  })

  it('the editor keeps the active flags and the active id in step with its changes', async () => {
    const datas = reactive({ ...structuredClone(config.setStyle), id: 'ov-newtabs-e1' })
    mountEditor(NewTabsEditor, datas)
    datas.activeTab = 'tab3'
    await nextTick()
    expect(datas.tabsData.map((tab) => tab.active)).toEqual([false, false, true, false])
    datas.tabsData[2].id = 'renamed'
    await nextTick()
    await nextTick()
    expect(datas.activeTab).toBe('tab1')
    expect(datas.tabsData.map((tab) => tab.active)).toEqual([true, false, false, false])
  })
})
