import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, command, settle } from './support.js'
import config from '@/components/library/basic/timepicker/config.js'
import TimePicker, { readTime, readValue, timestampOf, changeTimestamp } from '@/components/library/basic/timepicker/index.vue'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)
const today = () => new Date(2024, 4, 1, 12, 0, 0)
const local = (date) => [date.getMonth() + 1, date.getDate(), date.getHours(), date.getMinutes(), date.getSeconds()]

describe('reading times', () => {
  it.each([
    ['a one-digit hour', '9:30', [5, 1, 9, 30, 0]],
    ['seconds', '09:30:15', [5, 1, 9, 30, 15]],
    ['an hour that carries into tomorrow', '25:00', [5, 2, 1, 0, 0]],
    ['a date-time text', '2024-06-02T08:05:00', [6, 2, 8, 5, 0]],
    ['milliseconds', new Date(2024, 6, 3, 4, 5, 6).getTime(), [7, 3, 4, 5, 6]]
  ])('%s', (_, value, expected) => {
    expect(local(readTime(value, today))).toEqual(expected)
  })

  it.each([[''], [null], [undefined], ['soon']])('%j gives nothing', (value) => {
    expect(readTime(value, today)).toBeNull()
  })

  it.each([
    ['two readable times', ['9:00', '10:00'], 2],
    ['one unreadable', ['9:00', 'later'], null],
    ['three times', ['1:00', '2:00', '3:00'], null],
    ['a single text', '9:00', null]
  ])('range: %s', (_, value, length) => {
    const result = readValue(value, true, today)
    expect(result === null ? null : result.length).toBe(length)
  })

  it('warns when a range gets no list', () => {
    readValue('9:00', true, today)
    expect(console.warn).toHaveBeenCalledWith('[TimePicker] 范围模式需要数组参数')
  })

  it.each([
    ['', ''],
    [new Date(5), 5],
    ['2024-01-01T00:00:00Z', ''],
    [[new Date(1), 'x'], [1, '']]
  ])('timestamp of %j', (value, expected) => {
    expect(timestampOf(value)).toEqual(expected)
  })

  it.each([
    ['nothing', null, ''],
    ['a date', new Date(5), 5],
    ['a pair of dates', [new Date(1), new Date(2)], [1, 2]],
    ['a pair with an end that is no date', [new Date(1), 'x'], ''],
    ['a text', '2024-01-01T00:00:00Z', '']
  ])('a change of %s carries the timestamp %j', (_, value, expected) => {
    expect(changeTimestamp(value)).toEqual(expected)
  })
})

describe('time picker', () => {
  it.each([
    ['a date', () => new Date(2024, 0, 1, 8, 15, 0)],
    ['its ISO text after a reopen', () => new Date(2024, 0, 1, 8, 15, 0).toISOString()]
  ])('starts from a default given as %s', (_, value) => {
    const datas = newDatas(config, { defaultValue: value() })
    mountPart(TimePicker, datas)
    expect(api(datas).getTimestamp()).toBe(new Date(2024, 0, 1, 8, 15, 0).getTime())
  })

  it('reads a saved range default back into dates', () => {
    const pair = [new Date(2024, 0, 1, 8, 0, 0), new Date(2024, 0, 1, 9, 0, 0)]
    const datas = newDatas(config, { isRange: true, defaultValue: pair.map((date) => date.toISOString()) })
    mountPart(TimePicker, datas)
    expect(api(datas).getTimestamp()).toEqual(pair.map((date) => date.getTime()))
  })

  it('keeps its time when the default is emptied', async () => {
    const datas = newDatas(config, { defaultValue: new Date(2024, 0, 1, 8, 0, 0) })
    mountPart(TimePicker, datas)
    datas.defaultValue = ''
    await nextTick()
    expect(api(datas).validate()).toBe(true)
  })

  it('reports a real mode change only, and empties the value either way', async () => {
    const events = recordEvents()
    const datas = newDatas(config)
    mountPart(TimePicker, datas)
    api(datas).setValue('9:00')
    api(datas).setIsRange(false)
    expect(api(datas).getValue()).toBeNull()
    api(datas).setValue('9:00')
    command(datas, 'setIsRange', true)
    await settle()
    expect(api(datas).getValue()).toBeNull()
    expect(events.map((event) => [event.eventType, event.data.isRange])).toEqual([['rangeModeChange', true]])
  })

  it('keeps a value set right after a mode change', async () => {
    const datas = newDatas(config)
    mountPart(TimePicker, datas)
    api(datas).setValue('9:00')
    api(datas).setIsRange(true)
    api(datas).setValue(['9:00', '10:00'])
    await settle()
    expect(api(datas).getValue()).toHaveLength(2)
  })

  it('validates both ends in range mode', () => {
    const datas = newDatas(config, { isRange: true })
    mountPart(TimePicker, datas)
    expect(api(datas).validate()).toBe(false)
    api(datas).setValue(['9:00', '10:00'])
    expect(api(datas).validate()).toBe(true)
  })

  it('answers getEditable from the key itself', () => {
    const datas = newDatas(config)
    delete datas.editable
    mountPart(TimePicker, datas)
    expect(api(datas).getEditable()).toBe(false)
  })
})
