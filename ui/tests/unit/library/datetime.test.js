import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { quiet, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import config from '@/components/library/basic/datetime/config.js'
import DateTime, { shortcutValue, buildShortcuts, disabledDateTest, formatLocal } from '@/components/library/basic/datetime/index.vue'
import DateTimeEditor from '@/components/library/basic/datetime/editor.vue'
import { applyType, applyChineseFormat, checkShortcuts } from '@/components/library/basic/datetime/formatRules.js'

const originalZone = process.env.TZ
beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  vi.useRealTimers()
  process.env.TZ = originalZone
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)
const local = (date) => formatLocal(date)

describe.each(['Asia/Shanghai', 'America/New_York'])('shortcuts in %s', (zone) => {
  beforeEach(() => {
    process.env.TZ = zone
  })

  it.each([
    ['month, 31 March 2023', 2023, 'month', false, '2023-03-03 10:00:00'],
    ['month, 31 March 2024 (leap year)', 2024, 'month', false, '2024-03-02 10:00:00'],
    ['three months, 31 March 2023', 2023, 'three-months', false, '2022-12-31 10:00:00'],
    ['yesterday', 2023, 'yesterday', false, '2023-03-30 10:00:00'],
    ['week', 2023, 'week', false, '2023-03-24 10:00:00'],
    ['month as a range', 2023, 'month', true, ['2023-03-03 00:00:00', '2023-03-31 23:59:59']],
    ['today as a range', 2023, 'today', true, ['2023-03-31 00:00:00', '2023-03-31 23:59:59']],
    ['custom days', 2023, 'custom', false, '2023-03-21 10:00:00', '10'],
    ['custom days forward', 2023, 'custom', false, '2023-04-02 10:00:00', '-2'],
    ['custom pair', 2023, 'custom', false, ['2023-01-01 00:00:00', '2023-01-05 00:00:00'], '2023-01-01T00:00:00, 2023-01-05T00:00:00'],
    ['custom day, local midnight', 2023, 'custom', false, '2023-01-05 00:00:00', '2023-01-05'],
    ['custom pair of days', 2023, 'custom', true, ['2023-01-01 00:00:00', '2023-01-05 00:00:00'], '2023-01-01, 2023-01-05'],
    ['unknown type', 2023, 'decade', false, '2023-03-31 10:00:00']
  ])('%s', (_, year, type, range, expected, value) => {
    const now = new Date(year, 2, 31, 10, 0, 0)
    const result = shortcutValue({ type, value }, range, now)
    expect(Array.isArray(result) ? result.map(local) : local(result)).toEqual(expected)
  })

  it('takes the reference moment when clicked', () => {
    vi.useFakeTimers()
    vi.setSystemTime(new Date(2023, 2, 1, 8, 0, 0))
    const [shortcut] = buildShortcuts({ enableShortcuts: true, shortcuts: [{ text: '昨天', type: 'yesterday', enabled: true }] }, false)
    vi.setSystemTime(new Date(2023, 2, 31, 10, 0, 0))
    expect(local(shortcut.value())).toBe('2023-03-30 10:00:00')
  })
})

describe('shortcut list', () => {
  it.each([
    ['switched off', false, [{ text: 'a', type: 'today', enabled: true }], []],
    ['only enabled entries', true, [{ text: 'a', type: 'today', enabled: true }, { text: 'b', type: 'week', enabled: false }], ['a']],
    ['not a list', true, null, []]
  ])('%s', (_, enableShortcuts, shortcuts, texts) => {
    expect(buildShortcuts({ enableShortcuts, shortcuts }, false).map((entry) => entry.text)).toEqual(texts)
  })

  it('falls back to the click moment for an unreadable custom value', () => {
    const now = new Date(2023, 0, 1)
    expect(shortcutValue({ type: 'custom', value: 42 }, false, now)).toBe(now)
    expect(console.warn).toHaveBeenCalledWith('自定义快捷选项值解析失败:', expect.any(Error))
  })
})

describe('disabled dates', () => {
  const clock = () => new Date(2024, 4, 15, 12, 0, 0)
  it.each([
    ['past: today', 'past', new Date(2024, 4, 15), false],
    ['past: yesterday', 'past', new Date(2024, 4, 14), true],
    ['future: today', 'future', new Date(2024, 4, 15), false],
    ['future: tomorrow', 'future', new Date(2024, 4, 16), true],
    ['weekends: Saturday', 'weekends', new Date(2024, 4, 18), true],
    ['weekends: Friday', 'weekends', new Date(2024, 4, 17), false],
    ['before and weekdays: an earlier day', 'before=2024-05-10;weekdays=0,6', new Date(2024, 4, 9), true],
    ['before and weekdays: a later Sunday', 'before=2024-05-10;weekdays=0,6', new Date(2024, 4, 19), true],
    ['before and weekdays: a later Monday', 'before=2024-05-10;weekdays=0,6', new Date(2024, 4, 20), false],
    ['after: the day itself', 'after=2024-05-10', new Date(2024, 4, 10), false],
    ['after: the next day', 'after=2024-05-10', new Date(2024, 4, 11), true]
  ])('%s', (_, rule, date, disabled) => {
    expect(disabledDateTest(rule, clock)(date)).toBe(disabled)
  })

  it.each(['', undefined])('%j disables nothing', (rule) => {
    expect(disabledDateTest(rule, clock)).toBeUndefined()
  })

  it.each(['date < new Date()', 'before=yesterday', 'weekdays=7', 'soon=1'])('%j is refused as a condition', (rule) => {
    expect(disabledDateTest(rule, clock)).toBeUndefined()
    expect(console.warn).toHaveBeenCalledWith('禁用日期函数解析失败:', expect.any(String))
  })
})

describe('date-time host interface', () => {
  it.each([
    [['2024-01-01 00:00:00'], ['a', 'b']],
    [['x', 'y', 'z'], ['a', 'b']],
    [['2024-01-01 00:00:00', ''], ['2024-01-01 00:00:00', '']]
  ])('a range takes only pairs: %j', (value, expected) => {
    const datas = newDatas(config, { type: 'datetimerange', startValue: 'a', endValue: 'b' })
    mountPart(DateTime, datas)
    api(datas).setValue(value)
    expect([datas.startValue, datas.endValue]).toEqual(expected)
  })

  it('keeps "null" as stored text while the picker shows nothing', () => {
    const datas = newDatas(config, { value: 'null' })
    const wrapper = mountPart(DateTime, datas)
    expect(wrapper.find('input').element.value).toBe('')
    expect(api(datas).getValue()).toBe('null')
  })

  it('empties the values of the new kind and keeps the formats', () => {
    const datas = newDatas(config, { value: '2024-01-01 00:00:00', startValue: 'a', endValue: 'b', format: 'YYYY', valueFormat: 'YYYY' })
    mountPart(DateTime, datas)
    api(datas).setType('datetimerange')
    expect([datas.value, datas.startValue, datas.endValue]).toEqual(['2024-01-01 00:00:00', '', ''])
    api(datas).setType('datetime')
    expect([datas.value, datas.format, datas.valueFormat]).toEqual(['', 'YYYY', 'YYYY'])
  })

  it.each([
    [true, { type: 'datetimerange', startValue: 'a', endValue: '' }, false],
    [false, { type: 'datetimerange', startValue: 'a', endValue: '' }, true],
    [true, { value: 'x' }, true],
    [true, { value: '' }, false]
  ])('validate with required %s', (required, values, expected) => {
    const datas = newDatas(config, { required, ...values })
    mountPart(DateTime, datas)
    expect(api(datas).validate()).toBe(expected)
  })

  it('sets today in local time, by message too', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date(2024, 4, 1, 7, 30, 0))
    const single = newDatas(config, { valueFormat: 'YYYY/MM/DD' })
    const range = newDatas(config, { type: 'datetimerange' })
    mountPart(DateTime, single)
    mountPart(DateTime, range)
    command(single, 'setToday')
    api(range).setToday()
    await settle()
    expect(single.value).toBe('2024-05-01 07:30:00')
    expect([range.startValue, range.endValue]).toEqual(['2024-05-01 00:00:00', '2024-05-01 23:59:59'])
  })
})

describe('date-time editor', () => {
  it.each([
    ['date', { format: 'YYYY-MM-DD', valueFormat: 'YYYY-MM-DD' }],
    ['week', { format: 'YYYY-MM-DD HH:mm:ss', valueFormat: 'YYYY-MM-DD HH:mm:ss' }],
    ['month', { format: 'YYYY-MM', valueFormat: 'YYYY-MM' }]
  ])('changing the kind to %s', (type, formats) => {
    const datas = { ...config.setStyle, value: 'x', startValue: 'y', endValue: 'z' }
    applyType(datas, type)
    expect(datas).toMatchObject({ ...formats, value: '', startValue: '', endValue: '' })
  })

  it('switches the Chinese month format on and off', () => {
    const datas = { ...config.setStyle, type: 'month', format: 'YYYY-MM', valueFormat: 'YYYY-MM', value: '2024-01' }
    applyChineseFormat(datas, true)
    expect([datas.format, datas.valueFormat, datas.value]).toEqual(['YYYY年MM月', 'YYYY-MM', '2024-01'])
    applyChineseFormat(datas, false)
    expect([datas.format, datas.value]).toEqual(['YYYY-MM', ''])
  })

  it.each([
    [[], '至少需要一个快捷选项'],
    [[{ text: ' ', type: 'today' }], '所有快捷选项都必须填写显示文本'],
    [[{ text: 'a', type: 'custom' }], '自定义类型的快捷选项必须填写自定义值'],
    [[{ text: 'a', type: 'custom', value: '3' }], '']
  ])('checks shortcuts %j', (list, error) => {
    expect(checkShortcuts(list)).toBe(error)
  })

  it('fills the three default shortcuts', () => {
    const datas = newDatas(config)
    mountEditor(DateTimeEditor, datas)
    expect(datas.shortcuts.map((entry) => [entry.type, entry.enabled])).toEqual([['today', true], ['yesterday', true], ['week', false]])
  })
})
