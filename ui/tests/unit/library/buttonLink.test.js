import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import buttonConfig from '@/components/library/basic/button/config.js'
import Button, { buttonContent } from '@/components/library/basic/button/index.vue'
import ButtonEditor from '@/components/library/basic/button/editor.vue'
import linkConfig from '@/components/library/basic/link/config.js'
import Link, { safeAddress } from '@/components/library/basic/link/index.vue'
import LinkEditor from '@/components/library/basic/link/editor.vue'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('button content', () => {
  it.each([
    ['circle with icon', { circle: true, icon: 'Edit', buttonText: 'x' }, 'icon'],
    ['circle without icon: empty circle', { circle: true, icon: '', buttonText: 'x' }, 'none'],
    ['centred icon, blank caption', { icon: 'Edit', buttonText: '  ', iconPosition: 'center' }, 'icon'],
    ['centred icon with a caption shows the caption only', { icon: 'Edit', buttonText: 'Go', iconPosition: 'center' }, 'caption'],
    ['icon left', { icon: 'Delete|#f00', buttonText: 'Go', iconPosition: 'left' }, 'icon-caption'],
    ['icon, no position', { icon: 'Delete', buttonText: 'Go', iconPosition: '' }, 'icon-caption'],
    ['icon right', { icon: 'Delete', buttonText: 'Go', iconPosition: 'right' }, 'caption-icon'],
    ['no icon', { icon: '', buttonText: 'Go', iconPosition: 'left' }, 'caption']
  ])('%s', (_, datas, expected) => {
    expect(buttonContent(datas)).toBe(expected)
  })

  it('draws the icon in the colour of its value, then the caption', () => {
    const wrapper = mountPart(Button, newDatas(buttonConfig, { icon: 'Delete|#ff4757', buttonText: 'Go' }))
    const html = wrapper.find('button').html()
    expect(wrapper.find('.el-icon').attributes('style')).toContain('color: #ff4757')
    expect(html.indexOf('el-icon')).toBeLessThan(html.indexOf('button-text'))
  })
})

describe('button style', () => {
  it.each([
    ['all three colours', { backgroundColor: '#111', textColor: '#222', borderColor: '#333' }, ['background-color: #111', 'color: #222', 'border-color: #333'], []],
    ['one colour missing', { backgroundColor: '#111', textColor: '', borderColor: '#333' }, [], ['#111', '#333']],
    ['plain keeps its background', { plain: true, backgroundColor: '#111', textColor: '#222', borderColor: '#333' }, ['color: #222', 'border-color: #333'], ['#111']]
  ])('%s', (_, colours, present, absent) => {
    const style = mountPart(Button, newDatas(buttonConfig, colours)).find('button').attributes('style')
    for (const part of present) expect(style).toContain(part)
    for (const part of absent) expect(style).not.toContain(part)
  })
})

describe('button host interface', () => {
  it('accepts only its own types and sizes', () => {
    const datas = newDatas(buttonConfig)
    mountPart(Button, datas)
    const button = window.OrvaneAPI.getComponent(datas.id)
    button.setType('ghost')
    button.setSize('mini')
    expect([datas.type, datas.size]).toEqual(['primary', 'default'])
    button.setType('danger')
    button.setSize('small')
    expect([datas.type, datas.size]).toEqual(['danger', 'small'])
  })

  it('clicks send "click" with the type as component type, none while disabled', async () => {
    const events = recordEvents()
    const datas = newDatas(buttonConfig, { type: 'success' })
    mountPart(Button, datas)
    const button = window.OrvaneAPI.getComponent(datas.id)
    button.click()
    button.setDisabled(true)
    await nextTick()
    button.click()
    expect(events).toEqual([{ eventType: 'click', componentType: 'success', data: {} }])
  })

  it('coerces setDisabled by message, stores the direct argument, ignores the click command', async () => {
    const events = recordEvents()
    const datas = newDatas(buttonConfig, { buttonText: '' })
    mountPart(Button, datas)
    command(datas, 'setDisabled', 'false')
    command(datas, 'click')
    command(datas, 'getText', undefined, 'm-text')
    await settle()
    expect(datas.disabled).toBe(true)
    expect(events.map((event) => event.data)).toEqual([{ action: 'getText', result: '', messageId: 'm-text' }])
    window.OrvaneAPI.getComponent(datas.id).setDisabled('no')
    expect(datas.disabled).toBe('no')
  })
})

describe('button editor', () => {
  it('keeps custom colours and leaves only the first look', () => {
    const datas = newDatas(buttonConfig, { plain: true, disabled: 'true', backgroundColor: '#111', textColor: '#222', borderColor: '#333' })
    mountEditor(ButtonEditor, datas)
    expect(datas).toMatchObject({ plain: true, disabled: false, backgroundColor: '#111', textColor: '#222', borderColor: '#333' })
  })

  it('a type chosen in the editor drops the custom colours', async () => {
    const datas = newDatas(buttonConfig, { type: 'primary', backgroundColor: '#111', textColor: '#222', borderColor: '#333' })
    const wrapper = mountEditor(ButtonEditor, datas)
    const typeField = wrapper.findAll('.el-form-item').find((item) => item.find('.el-form-item__label').text() === '类型')
    typeField.findComponent({ name: 'ElSelect' }).vm.$emit('change', 'success')
    expect(datas).toMatchObject({ backgroundColor: undefined, textColor: undefined, borderColor: undefined })
  })

  it('gives a circle button the icon "Edit"', async () => {
    const datas = newDatas(buttonConfig, { circle: true })
    mountEditor(ButtonEditor, datas)
    expect(datas.icon).toBe('Edit')
  })
})

describe('link addresses', () => {
  it.each([
    ['https://www.example.com', 'https://www.example.com'],
    ['javascript:alert(1)', ''],
    ['JavaScript:alert(1)', ''],
    ['  javascript:alert(1)', ''],
    ['java\tscript:alert(1)', ''],
    ['java\nscript:alert(1)', ''],
    ['\u0001javascript:alert(1)', ''],
    ['jscript:x', 'jscript:x'],
    ['/javascript:x', '/javascript:x'],
    [undefined, '']
  ])('%j', (href, expected) => {
    expect(safeAddress(href)).toBe(expected)
  })

  it('renders no address for a script address or a disabled link, and opens nothing', () => {
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null)
    const scripted = newDatas(linkConfig, { href: 'javascript:alert(1)' })
    const disabled = newDatas(linkConfig, { disabled: true })
    const first = mountPart(Link, scripted).find('a')
    const second = mountPart(Link, disabled).find('a')
    expect(first.attributes('href')).toBeUndefined()
    expect([second.attributes('href'), second.attributes('target')]).toEqual([undefined, undefined])
    window.OrvaneAPI.getComponent(scripted.id).open()
    window.OrvaneAPI.getComponent(disabled.id).open()
    expect(opened).not.toHaveBeenCalled()
  })

  it('opens a new window without opener or referrer', () => {
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null)
    const datas = newDatas(linkConfig)
    const anchor = mountPart(Link, datas).find('a')
    expect(anchor.attributes('rel')).toBe('noopener noreferrer')
    window.OrvaneAPI.getComponent(datas.id).open()
    expect(opened).toHaveBeenCalledWith(linkConfig.setStyle.href, '_blank', 'noopener,noreferrer')
  })
})

describe('link host interface', () => {
  it('setStyle sets own keys only', () => {
    const datas = newDatas(linkConfig)
    mountPart(Link, datas)
    window.OrvaneAPI.getComponent(datas.id).setStyle({ linkText: 'new', color: 'red', id: 'x' })
    expect(datas.linkText).toBe('new')
    expect(datas).not.toHaveProperty('color')
    expect(datas.id).not.toBe('x')
  })

  it('stores setDisabled data unchanged and ignores getHref commands', async () => {
    const events = recordEvents()
    const datas = newDatas(linkConfig)
    mountPart(Link, datas)
    command(datas, 'setDisabled', 'false')
    command(datas, 'getHref')
    await settle()
    expect(datas.disabled).toBe('false')
    expect(events).toEqual([])
  })

  it('reports a click with its current values', async () => {
    vi.spyOn(window, 'open').mockImplementation(() => null)
    const events = recordEvents()
    const datas = newDatas(linkConfig, { href: '#here', target: '_self' })
    const wrapper = mountPart(Link, datas)
    await wrapper.find('a').trigger('click')
    expect(events[0]).toMatchObject({ eventType: 'click', data: { linkText: '点击这里', href: '#here', target: '_self', disabled: false } })
  })
})

describe('link editor', () => {
  it('turns underline on when custom style goes off on a new link', async () => {
    const datas = newDatas(linkConfig)
    const wrapper = mountEditor(LinkEditor, datas)
    expect(datas.underline).toBe(false)
    const toggle = wrapper.findAll('.el-form-item').find((item) => item.find('.el-form-item__label').text() === '自定义样式')
    await toggle.find('.el-switch').trigger('click')
    expect(datas.underline).toBe(true)
  })
})
