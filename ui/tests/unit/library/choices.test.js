import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import checkboxConfig from '@/components/library/basic/checkbox/config.js'
import Checkbox from '@/components/library/basic/checkbox/index.vue'
import CheckboxEditor from '@/components/library/basic/checkbox/editor.vue'
import radioConfig from '@/components/library/basic/radio/config.js'
import Radio from '@/components/library/basic/radio/index.vue'
import RadioEditor from '@/components/library/basic/radio/editor.vue'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)

describe('check-box group', () => {
  it.each([
    ['numbers where values are texts tick nothing', (box) => box.setValue([1, 2]), []],
    ['a text is refused', (box) => box.setValue('1'), ['2']],
    ['unknown values are dropped', (box) => box.setValue(['3', 'x', '1']), ['3', '1']],
    ['toggle of an unknown value adds it', (box) => box.toggle('x'), ['2', 'x']],
    ['toggle of a ticked value removes it', (box) => box.toggle('2'), []],
    ['removing a ticked option unticks it', (box) => box.removeOption('2'), []],
    ['setOptions keeps only listed values', (box) => box.setOptions([{ label: 'B', value: '2' }]), ['2']],
    ['clear', (box) => box.clear(), []]
  ])('%s', async (_, act, expected) => {
    const datas = newDatas(checkboxConfig, { value: ['2'] })
    mountPart(Checkbox, datas)
    act(api(datas))
    await nextTick()
    expect(api(datas).getValue()).toEqual(expected)
    expect(datas.value).toEqual(expected)
  })

  it('inverts over enabled options only', () => {
    const datas = newDatas(checkboxConfig, { value: ['1'] })
    datas.options[0].disabled = true
    mountPart(Checkbox, datas)
    api(datas).invertSelection()
    expect(api(datas).getValue()).toEqual(['2', '3'])
  })

  it.each([
    [{ label: 'Zero', value: 0 }, 3, false],
    [{ label: '', value: '9' }, 3, false],
    [{ label: 'Dup', value: '1' }, 3, true],
    [{ label: 'New', value: '4' }, 4, false]
  ])('addOption %j', (option, count, warned) => {
    const datas = newDatas(checkboxConfig)
    mountPart(Checkbox, datas)
    api(datas).addOption(option)
    expect(datas.options).toHaveLength(count)
    expect(console.warn.mock.calls.some(([line]) => String(line).includes('already exists'))).toBe(warned)
  })

  it('answers getValue with an empty list and reports user ticks as a click', async () => {
    const events = recordEvents()
    const datas = newDatas(checkboxConfig)
    const wrapper = mountPart(Checkbox, datas)
    command(datas, 'getValue', undefined, 'm-1')
    await settle()
    await wrapper.findAll('input[type="checkbox"]')[1].setValue(true)
    expect(events.map((event) => [event.eventType, event.data])).toEqual([
      ['response', { action: 'getValue', result: [], messageId: 'm-1' }],
      ['click', { type: 'change', value: ['2'], selectedOptions: [datas.options[1]], selectedCount: 1 }]
    ])
  })
})

describe('radio group', () => {
  it.each([
    ['a number where values are texts is refused', (radio) => radio.setValue(2), '1', true],
    ['a listed value is picked', (radio) => radio.setValue('3'), '3', false],
    ['clear empties the pick', (radio) => radio.clear(), '', false],
    ['removing the picked option clears it', (radio) => radio.removeOption('1'), '', false],
    ['setOptions still holding the pick keeps it', (radio) => radio.setOptions([{ label: 'A', value: '1' }]), '1', false]
  ])('%s', (_, act, expected, warned) => {
    const datas = newDatas(radioConfig, { value: '1' })
    mountPart(Radio, datas)
    act(api(datas))
    expect([api(datas).getValue(), datas.value]).toEqual([expected, expected])
    expect(console.warn.mock.calls.some(([line]) => String(line).includes('is not in options list'))).toBe(warned)
  })

  it('picks anything without options', () => {
    const datas = newDatas(radioConfig, { options: [] })
    mountPart(Radio, datas)
    api(datas).setValue(42)
    expect(api(datas).getValue()).toBe(42)
  })

  it('reports a host change once, and a user pick as change then click', async () => {
    const events = recordEvents()
    const datas = newDatas(radioConfig, { value: '1' })
    const wrapper = mountPart(Radio, datas)
    api(datas).clear()
    api(datas).clear()
    await wrapper.findAll('input[type="radio"]')[1].setValue(true)
    expect(events.map((event) => [event.eventType, event.data.value, event.data.previousValue, event.data.selectedOption])).toEqual([
      ['change', '', '1', null],
      ['change', '2', '', datas.options[1]],
      ['click', '2', undefined, undefined]
    ])
  })
})

const dialogButton = (text) => [...document.querySelectorAll('.el-dialog button')].find((button) => button.textContent.trim() === text)
const click = async (element) => {
  element.click()
  await nextTick()
  await nextTick()
}

async function openDialog(editor, datas) {
  const wrapper = mountEditor(editor, datas)
  await wrapper.findAll('button').find((button) => button.text() === '管理选项').trigger('click')
  await settle()
  return wrapper
}

describe('option dialogs', () => {
  it.each([
    ['a filled list', [{ label: 'A', value: 'a', disabled: false }]],
    ['an empty list', []]
  ])('cancelling restores %s', async (_, options) => {
    const datas = newDatas(checkboxConfig)
    await openDialog(CheckboxEditor, datas)
    datas.options = JSON.parse(JSON.stringify(options))
    await nextTick()
    await click(dialogButton('取消'))
    expect(datas.options).toEqual(checkboxConfig.setStyle.options.map((option) => ({ ...option })))
  })

  it('checks a duplicate value when the field is committed, not while typing', async () => {
    const datas = newDatas(checkboxConfig)
    await openDialog(CheckboxEditor, datas)
    const valueField = document.querySelectorAll('.el-dialog input[placeholder="选项值"]')[0]
    valueField.value = '2'
    valueField.dispatchEvent(new Event('input'))
    await nextTick()
    expect(datas.options[0].value).toBe('2')
    valueField.dispatchEvent(new Event('change'))
    await nextTick()
    expect(datas.options[0].value).toBe('2_1')
  })

  it('keeps the radio default on its own option when another takes its value', async () => {
    const datas = newDatas(radioConfig, { value: '1' })
    await openDialog(RadioEditor, datas)
    const second = document.querySelectorAll('.el-dialog input[placeholder="选项值"]')[1]
    second.value = '1'
    second.dispatchEvent(new Event('input'))
    second.dispatchEvent(new Event('change'))
    await nextTick()
    expect(datas.options.map((option) => option.value)).toEqual(['1', '1_1', '3'])
    expect(datas.value).toBe('1')
  })

  it('lets the radio default follow its own option when renamed', async () => {
    const datas = newDatas(radioConfig, { value: '1' })
    await openDialog(RadioEditor, datas)
    const first = document.querySelectorAll('.el-dialog input[placeholder="选项值"]')[0]
    first.value = 'one'
    first.dispatchEvent(new Event('input'))
    first.dispatchEvent(new Event('change'))
    await nextTick()
    expect(datas.value).toBe('one')
  })
})
