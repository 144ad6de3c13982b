import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import fs from 'node:fs'
import path from 'node:path'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import selectConfig from '@/components/library/basic/select/config.js'
import Select from '@/components/library/basic/select/index.vue'
import SelectEditor from '@/components/library/basic/select/editor.vue'
import switchConfig from '@/components/library/basic/switch/config.js'
import Switch, { switchWidth } from '@/components/library/basic/switch/index.vue'
import SwitchEditor from '@/components/library/basic/switch/editor.vue'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)

describe('select host interface', () => {
  it('removes options by identical value only and keeps the selection', () => {
    const datas = newDatas(selectConfig, { value: '2' })
    mountPart(Select, datas)
    api(datas).removeOption(2)
    expect(datas.options).toHaveLength(3)
    api(datas).removeOption('2')
    expect(datas.options.map((option) => option.value)).toEqual(['1', '3'])
    expect(api(datas).getValue()).toBe('2')
  })

  it.each([
    ['single', false, undefined],
    ['multiple', true, []]
  ])('clears a %s select without sending change', async (_, multiple, cleared) => {
    const events = recordEvents()
    const datas = newDatas(selectConfig, { multiple, value: multiple ? ['1'] : '1' })
    mountPart(Select, datas)
    api(datas).clear()
    expect(api(datas).getValue()).toEqual(cleared)
    expect(datas.value).toEqual(cleared)
    api(datas).setValue('3')
    await settle()
    expect(events).toEqual([])
  })

  // The README's command table is what a host reads; it says what the app answers.
  it('answers getValue as its README says: the design\'s empty value with nothing chosen, null once cleared', async () => {
    const readme = fs.readFileSync(path.resolve(__dirname, '../../../src/components/library/basic/select/README.md'), 'utf8')
    const row = readme.split('\n').find((line) => line.startsWith('| getValue |'))
    expect(row).toMatch(/没有选中时为设计中的值，默认为空字符串/)
    expect(row).toMatch(/clear 之后单选为 null/)
    const events = recordEvents()
    const datas = newDatas(selectConfig)
    mountPart(Select, datas)
    command(datas, 'getValue', undefined, 'q-1')
    api(datas).clear()
    command(datas, 'getValue', undefined, 'q-2')
    await settle()
    expect(events.filter((e) => e.eventType === 'response').map((e) => [e.data.messageId, e.data.result])).toEqual([['q-1', ''], ['q-2', null]])
  })

  it('appends options, creating the list, and takes new placeholders by message', async () => {
    const datas = newDatas(selectConfig)
    delete datas.options
    mountPart(Select, datas)
    api(datas).addOption({ label: 'A', value: 'a' })
    api(datas).setOptions('not a list')
    command(datas, 'setPlaceholder', '选一个')
    await settle()
    expect(datas.options).toEqual([{ label: 'A', value: 'a' }])
    expect(datas.placeholder).toBe('选一个')
  })
})

describe('select editor', () => {
  it('numbers a new option after the count, even when that repeats a value', async () => {
    const datas = newDatas(selectConfig)
    const wrapper = mountEditor(SelectEditor, datas)
    datas.options.splice(1, 1)
    await nextTick()
    await wrapper.findAll('button').find((button) => button.text() === '添加选项').trigger('click')
    expect(datas.options.map((option) => option.value)).toEqual(['1', '3', '3'])
    expect(datas.options[2].label).toBe('新选项')
  })
})

describe('switch', () => {
  it.each([
    [60, 60],
    ['60', 60],
    ['100%', undefined],
    ['', undefined],
    ['abc', undefined]
  ])('width %j gives the track %j px', (width, expected) => {
    expect(switchWidth(width)).toBe(expected)
  })

  it.each([
    ['on turns off', true, false],
    ['off turns on', false, true],
    ['neither turns on', 'maybe', true]
  ])('toggle: %s', (_, value, expected) => {
    const datas = newDatas(switchConfig)
    mountPart(Switch, datas)
    datas.value = value
    api(datas).toggle()
    expect(datas.value).toBe(expected)
  })

  it('corrects a value that is neither state to the off value and reports it', async () => {
    const events = recordEvents()
    const datas = newDatas(switchConfig, { activeValue: '1', inactiveValue: '0', value: false })
    mountPart(Switch, datas)
    await settle()
    expect(datas.value).toBe('0')
    expect(events.map((event) => [event.eventType, event.data])).toEqual([
      ['change', { value: '0', activeValue: '1', inactiveValue: '0', isOn: false, isOff: true }]
    ])
  })

  it('changes state by host without an event; the custom action only logs', async () => {
    const events = recordEvents()
    const datas = newDatas(switchConfig)
    mountPart(Switch, datas)
    api(datas).turnOn()
    command(datas, 'turnOff')
    command(datas, 'customSwitchAction', { any: 1 })
    await settle()
    expect(datas.value).toBe(false)
    expect(events).toEqual([])
    expect(console.log).toHaveBeenCalledWith('收到自定义开关消息:', 'customSwitchAction')
  })

  it('its editor keeps a custom on value as the on state', async () => {
    const datas = newDatas(switchConfig, { activeValue: '1', inactiveValue: '0', value: '1' })
    const wrapper = mountEditor(SwitchEditor, datas)
    await nextTick()
    expect(datas.value).toBe('1')
    await wrapper.find('.el-switch').trigger('click')
    expect(datas.value).toBe('0')
  })
})
