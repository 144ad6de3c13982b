import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import textConfig from '@/components/library/basic/text/config.js'
import Text, { lineClampOf } from '@/components/library/basic/text/index.vue'
import TextEditor from '@/components/library/basic/text/editor.vue'
import labelConfig from '@/components/library/basic/label/config.js'
import Label, { cssLength } from '@/components/library/basic/label/index.vue'
import LabelEditor from '@/components/library/basic/label/editor.vue'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)

describe('text line limit', () => {
  it.each([
    ['3', 3],
    [3, 3],
    ['2.7', 2],
    ['0', undefined],
    ['-2', undefined],
    ['abc', undefined],
    ['', undefined],
    [undefined, undefined]
  ])('%j gives %j', (value, expected) => {
    expect(lineClampOf(value)).toBe(expected)
  })
})

describe('text', () => {
  it('applies custom style only while switched on; setColor switches it on', async () => {
    const datas = newDatas(textConfig)
    const wrapper = mountPart(Text, datas)
    api(datas).setStyle({ fontSize: '20px', nothing: 1 })
    await nextTick()
    expect(datas).not.toHaveProperty('nothing')
    expect(wrapper.find('.ov-text').attributes('style')).not.toContain('20px')
    api(datas).setColor('#ff0000')
    await nextTick()
    const style = wrapper.find('.ov-text').attributes('style')
    expect(style).toContain('font-size: 20px')
    expect(style).toContain('#ff0000')
  })

  it('renders in its tag; a disabled text sends no click; the type is the component type', async () => {
    const events = recordEvents()
    const datas = newDatas(textConfig, { tag: 'h1', type: 'primary' })
    const wrapper = mountPart(Text, datas)
    expect(wrapper.find('h1').text()).toBe('文本内容')
    await wrapper.find('h1').trigger('click')
    datas.disabled = true
    await nextTick()
    await wrapper.find('h1').trigger('click')
    expect(events).toEqual([{ eventType: 'click', componentType: 'primary', data: { text: '文本内容', type: 'primary' } }])
  })

  it('shows host text as plain text', async () => {
    const datas = newDatas(textConfig)
    const wrapper = mountPart(Text, datas)
    command(datas, 'setText', '<img src=x onerror=alert(1)>')
    await settle()
    expect(wrapper.find('img').exists()).toBe(false)
    expect(wrapper.text()).toContain('<img')
  })

  it('its editor clears the line limit when truncation goes on', async () => {
    const datas = newDatas(textConfig, { lineClamp: '3' })
    const wrapper = mountEditor(TextEditor, datas)
    const row = wrapper.findAll('.el-form-item').find((item) => item.find('.el-form-item__label').text() === '文本省略')
    await row.find('.el-switch').trigger('click')
    expect([datas.truncated, datas.lineClamp]).toEqual([true, ''])
  })
})

describe('label lengths', () => {
  it.each([
    [16, '16px'],
    ['1.2em', '1.2em'],
    [0, undefined],
    ['', undefined],
    [120, '120px'],
    ['100%', '100%']
  ])('%j gives %j', (value, expected) => {
    expect(cssLength(value)).toBe(expected)
  })
})

describe('label', () => {
  it('closing hides it and sends one close click; show brings it back', async () => {
    const events = recordEvents()
    const datas = newDatas(labelConfig, { closable: true, componentName: 'tag' })
    const wrapper = mountPart(Label, datas)
    await wrapper.find('.el-tag__close').trigger('click')
    expect(wrapper.find('.ov-label-container').isVisible()).toBe(false)
    expect(events.map((event) => event.data)).toEqual([{ type: 'close', componentName: 'tag', componentId: datas.id, text: '标签文本' }])
    command(datas, 'show')
    await settle()
    expect(wrapper.find('.ov-label-container').isVisible()).toBe(true)
  })

  it.each([
    ['setType', 'default', 'type', 'primary'],
    ['setSize', 'mini', 'size', 'default'],
    ['setEffect', 'glass', 'effect', 'light'],
    ['setType', 'danger', 'type', 'danger']
  ])('%s(%j) leaves %s %j', (method, value, key, expected) => {
    const datas = newDatas(labelConfig)
    mountPart(Label, datas)
    api(datas)[method](value)
    expect(datas[key]).toBe(expected)
  })

  it('its editor fills an empty text', () => {
    const datas = newDatas(labelConfig, { text: '' })
    mountEditor(LabelEditor, datas)
    expect(datas.text).toBe('标签文本')
  })
})
