import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, command, settle } from './support.js'
import config from '@/components/library/basic/input/config.js'
import Input, { spliceText } from '@/components/library/basic/input/index.vue'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)

describe('input text', () => {
  it.each([
    ['replaces a selection', 'hello world', 'X', 6, 11, 'hello X'],
    ['inserts at the caret', 'hello', '-', 2, 2, 'he-llo'],
    ['puts text first without a caret', 'abc', 'Z', 0, 0, 'Zabc']
  ])('%s', (_, text, inserted, start, end, expected) => {
    expect(spliceText(text, inserted, start, end)).toBe(expected)
  })

  it('reads the design value once; typing does not write it back, host setters do', async () => {
    const datas = newDatas(config, { value: 'start' })
    const wrapper = mountPart(Input, datas)
    const field = wrapper.find('input')
    expect(field.element.value).toBe('start')
    await field.setValue('typed')
    expect(api(datas).getValue()).toBe('typed')
    expect(api(datas).getProperty('value')).toBe('start')
    datas.value = 'elsewhere'
    await nextTick()
    expect(field.element.value).toBe('typed')
    api(datas).setValue('host')
    expect(datas.value).toBe('host')
    api(datas).clear()
    expect(datas.value).toBe('')
  })

  it('inserts in place of the selection and moves the caret after it', async () => {
    vi.useFakeTimers()
    const datas = newDatas(config, { value: 'hello world' })
    const wrapper = mountPart(Input, datas)
    const field = wrapper.find('input').element
    field.setSelectionRange(6, 11)
    api(datas).insertText('there')
    expect(datas.value).toBe('hello there')
    await nextTick()
    await nextTick()
    vi.runAllTimers()
    vi.useRealTimers()
    expect([field.selectionStart, field.selectionEnd]).toEqual([11, 11])
  })

  it('changes nothing for a multi-line field', () => {
    const datas = newDatas(config, { type: 'textarea', value: 'abc' })
    mountPart(Input, datas)
    api(datas).insertText('x')
    expect([api(datas).getValue(), datas.value]).toEqual(['abc', 'abc'])
  })
})

describe('input events', () => {
  it('carry the current text; Enter sends keyUp then submit; no change', async () => {
    const events = recordEvents()
    const datas = newDatas(config)
    const wrapper = mountPart(Input, datas)
    const field = wrapper.find('input')
    await field.setValue('abc')
    await field.trigger('keydown', { key: 'Enter' })
    await field.trigger('keyup', { key: 'Enter' })
    expect(events.map((event) => [event.eventType, event.componentType, event.data.value])).toEqual([
      ['input', 'text', 'abc'],
      ['keyDown', 'text', 'abc'],
      ['keyUp', 'text', 'abc'],
      ['submit', 'text', 'abc']
    ])
  })

  it('sends no input for host changes', async () => {
    const events = recordEvents()
    const datas = newDatas(config)
    mountPart(Input, datas)
    api(datas).setValue('a')
    api(datas).insertText('b')
    api(datas).clear()
    command(datas, 'insertText', 'c')
    await settle()
    expect(events).toEqual([])
    expect(datas.value).toBe('c')
  })
})

describe('input icons and cells', () => {
  it.each([
    ['element-icon-Edit|#52c41a', 'Edit'],
    ['Edit', 'Edit']
  ])('%s shows the icon without its colour', async (value) => {
    const wrapper = mountPart(Input, newDatas(config, { prefixIcon: value }))
    const icon = wrapper.find('.el-input__prefix .el-icon')
    expect(icon.exists()).toBe(true)
    expect(icon.attributes('style') ?? '').not.toContain('#52c41a')
  })

  it('a multi-line field shows no icons or cells but keeps their keys', async () => {
    const datas = newDatas(config, { prefixIcon: 'Edit', prependText: 'Http://', appendText: '.com' })
    const wrapper = mountPart(Input, datas)
    expect(wrapper.find('.el-input-group__prepend').text()).toBe('Http://')
    datas.type = 'textarea'
    await nextTick()
    expect(wrapper.find('.el-input-group__prepend').exists()).toBe(false)
    expect(wrapper.find('.el-input__prefix').exists()).toBe(false)
    expect(wrapper.find('.el-textarea').classes()).toContain('textarea-resizable')
    expect(datas.prependText).toBe('Http://')
  })
})
