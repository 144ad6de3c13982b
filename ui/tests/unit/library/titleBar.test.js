import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import TitleBar, { sizeOf } from '@/components/library/basic/title-bar/index.vue'
import TitleBarEditor, { fillTitleBarDefaults } from '@/components/library/basic/title-bar/editor.vue'
import config from '@/components/library/basic/title-bar/config.js'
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

function place(overrides = {}) {
  const datas = newDatas(config, overrides)
  const wrapper = mountPart(TitleBar, datas)
  return { datas, wrapper, api: () => window.OrvaneAPI.getComponent(datas.id) }
}

const sent = () => events.map((event) => [event.eventType, event.data])

describe('title bar configuration', () => {
  it('is the library component ov-title-bar with its four window events and a default name', () => {
    expect(config).toMatchObject({ component: 'ov-title-bar', style: 'title-barstyle', icon: '/assets/basic/title-bar.svg', defaultSize: { width: 600, height: 32 } })
    expect(config.events.map((event) => event.name)).toEqual(['minimize', 'maximize', 'restore', 'close'])
    expect(config.setStyle.componentName).toBe('标题栏')
    expect(TitleBar.name).toBe('ov-title-bar')
    expect(TitleBarEditor.name).toBe('title-barstyle')
  })
})

describe('title bar size values', () => {
  it.each([
    [undefined, '32px'],
    [null, '32px'],
    [32, '32px'],
    [0, '0px'],
    ['40', '40'],
    ['2em', '2em'],
    ['', '']
  ])('%j reads as %j', (value, css) => {
    expect(sizeOf(value, '32px')).toBe(css)
  })

  it('applies them to the bar and the logo; a bare number text is no CSS length and sets no height', () => {
    const { wrapper } = place({ height: '40', width: 300, logoWidth: 20, logoHeight: '1.5em' })
    const bar = wrapper.find('.title-bar').element.style
    expect([bar.height, bar.width]).toEqual(['', '300px'])
    const logo = wrapper.find('.logo').element.style
    expect([logo.width, logo.height]).toEqual(['20px', '1.5em'])
  })
})

describe('title bar rendering and events', () => {
  it('draws logo, title and the three buttons, and leaves out what is hidden', async () => {
    const { datas, wrapper } = place()
    expect(wrapper.find('.logo img').attributes()).toMatchObject({ src: '/images/logo-ov.svg', alt: '应用程序标题' })
    expect(wrapper.find('.title').text()).toBe('应用程序标题')
    expect(wrapper.findAll('.control-button').map((button) => button.attributes('title'))).toEqual(['最小化', '最大化', '关闭'])
    Object.assign(datas, { showLogo: false, showMinimize: false, showMaximize: false, showClose: false })
    await nextTick()
    expect(wrapper.find('.logo').exists()).toBe(false)
    expect(wrapper.findAll('.control-button')).toHaveLength(0)
  })

  it('reports a press on the drag area and each button with the pointer position, never a button press as a drag', async () => {
    const { wrapper } = place()
    await wrapper.find('.title').trigger('mousedown', { clientX: 12, clientY: 7, button: 2 })
    await wrapper.find('.minimize').trigger('mousedown', { clientX: 1, clientY: 1 })
    await wrapper.find('.minimize').trigger('click', { clientX: 500, clientY: 10 })
    await wrapper.find('.close').trigger('click', { clientX: 580, clientY: 11 })
    expect(sent()).toEqual([
      ['mouseDown', { action: 'titleBarMouseDown', x: 12, y: 7, button: 2 }],
      ['click', { action: 'minimize', x: 500, y: 10 }],
      ['click', { action: 'close', x: 580, y: 11 }]
    ])
  })

  it('the maximise button toggles first, swaps its icon and emits the state to the page', async () => {
    const { wrapper } = place()
    const button = wrapper.find('.maximize')
    const iconName = () => button.find('.el-icon').html()
    const normalIcon = iconName()
    await button.trigger('click', { clientX: 3, clientY: 4 })
    expect(iconName()).not.toBe(normalIcon)
    await button.trigger('click', { clientX: 3, clientY: 4 })
    expect(iconName()).toBe(normalIcon)
    expect(sent()).toEqual([
      ['click', { action: 'maximize', x: 3, y: 4 }],
      ['click', { action: 'restore', x: 3, y: 4 }]
    ])
    expect(wrapper.emitted()).toMatchObject({ maximize: [[]], restore: [[]] })
  })

  it('starts maximised only for the boolean true and ignores later changes of the setting', async () => {
    expect(place({ initialMaximized: 'true' }).api().getMaximizedState()).toBe(false)
    const { datas, api } = place({ initialMaximized: true })
    datas.initialMaximized = false
    await nextTick()
    expect(api().getMaximizedState()).toBe(true)
  })
})

describe('title bar host contract', () => {
  it('the window actions reply with the object the host acts on; the setters stay silent', async () => {
    const { datas } = place()
    const actions = [['setTitle', '新标题'], ['minimize'], ['maximize'], ['maximize'], ['toggleMaximize'], ['restore'], ['close'], ['setTextColor', '#000']]
    for (const [action, data] of actions) command(datas, action, data, action)
    await settle()
    expect(datas).toMatchObject({ title: '新标题', textColor: '#000' })
    expect(sent()).toEqual([
      ['response', { action: 'minimize', result: { action: 'minimize' }, messageId: 'minimize' }],
      ['response', { action: 'maximize', result: { action: 'maximize', isMaximized: true }, messageId: 'maximize' }],
      ['response', { action: 'maximize', result: { action: 'maximize', isMaximized: true }, messageId: 'maximize' }],
      ['response', { action: 'toggleMaximize', result: { action: 'restore', isMaximized: false }, messageId: 'toggleMaximize' }],
      ['response', { action: 'restore', result: { action: 'restore', isMaximized: false }, messageId: 'restore' }],
      ['response', { action: 'close', result: { action: 'close' }, messageId: 'close' }]
    ])
  })

  it('after unmount a window action reaches no one and only the bridge answers', async () => {
    const { datas, wrapper } = place()
    wrapper.unmount()
    command(datas, 'close', undefined, 'm-gone')
    await settle()
    expect(events.map((event) => event.eventType)).toEqual(['componentNotFound'])
  })

  it('a host maximize changes what the next button click reports', async () => {
    const { wrapper, api } = place()
    api().maximize()
    await wrapper.find('.maximize').trigger('click')
    expect(events.at(-1).data.action).toBe('restore')
  })

  it('getters fall back to the defaults and the logo switches', () => {
    const { datas, api } = place({ backgroundColor: '', textColor: '', logoSrc: '', title: '' })
    expect([api().getBackgroundColor(), api().getTextColor(), api().getLogoSrc(), api().getTitle()]).toEqual(['#2e3440', '#ffffff', '', ''])
    api().hideLogo()
    expect(datas.showLogo).toBe(false)
    api().showLogo()
    expect(datas.showLogo).toBe(true)
    expect(window.OrvaneAPI.getComponent('标题栏')).toBe(api())
  })
})

describe('title bar editor', () => {
  it.each([
    ['empty values', { title: '', backgroundColor: '', textColor: '', height: 0, width: '', logoWidth: 0, logoHeight: '' },
      { title: '应用程序标题', backgroundColor: '#2e3440', textColor: '#ffffff', height: 32, width: '100%', logoWidth: 24, logoHeight: 24 }],
    ['typed values kept', { title: 'A', height: '40', width: 300, logoWidth: 30, logoHeight: 18 },
      { title: 'A', height: '40', width: 300, logoWidth: 30, logoHeight: 18 }]
  ])('fills %s', (_case, given, expected) => {
    const datas = { ...given }
    fillTitleBarDefaults(datas)
    expect(datas).toMatchObject(expected)
  })

  it.each([
    [true, true], ['true', true], [false, false], ['false', false], [undefined, 'default'], ['yes', 'default'], [1, 'default']
  ])('turns the switch value %j into a boolean', (value, expected) => {
    const datas = { showLogo: value, showMinimize: value, showMaximize: value, showClose: value, initialMaximized: value }
    fillTitleBarDefaults(datas)
    const [on, off] = expected === 'default' ? [true, false] : [expected, expected]
    expect(datas).toMatchObject({ showLogo: on, showMinimize: on, showMaximize: on, showClose: on, initialMaximized: off })
  })

  it('stores a typed height as it is and shows the initial state only with the maximise button', async () => {
    const datas = reactive({ ...structuredClone(config.setStyle), id: 'ov-title-bar-e1' })
    const wrapper = mountEditor(TitleBarEditor, datas)
    const item = (label) => wrapper.findAll('.el-form-item').find((found) => found.find('.el-form-item__label').text() === label)
    await item('高度').find('input').setValue('40')
    expect(datas.height).toBe('40')
    expect(item('初始状态')).toBeTruthy()
    datas.showMaximize = false
    await nextTick()
    expect(item('初始状态')).toBeUndefined()
    expect(item('Logo图片').findComponent({ name: 'ResourceEditor' }).props()).toMatchObject({ modelValue: datas.logoSrc, resourceType: 'images', valueMode: 'url', showInfo: true })
    datas.showLogo = false
    await nextTick()
    expect(item('Logo图片')).toBeUndefined()
  })
})
