import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { quiet, recordEvents, newDatas, mountPart, command, settle } from './support.js'
import config from '@/components/library/basic/slider/config.js'
import Slider, { convertForRange } from '@/components/library/basic/slider/index.vue'
import { marksToRows, newMarkRow, rowsToMarks } from '@/components/library/basic/slider/marks.js'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)

describe('slider range conversion', () => {
  it.each([
    ['entering takes the value as the end', 30, true, 0, [0, 30]],
    ['leaving keeps the start', [25, 40], false, 10, 25],
    ['leaving with start 0 gives min', [0, 40], false, 10, 10],
    ['leaving without a start gives min', [], false, 5, 5],
    ['a pair in range mode stays', [1, 2], true, 0, [1, 2]],
    ['a number outside range mode stays', 7, false, 0, 7]
  ])('%s', (_, value, range, min, expected) => {
    expect(convertForRange(value, range, min)).toEqual(expected)
  })
})

describe('slider host interface', () => {
  it.each([
    ['a number outside range mode', false, 40, 40],
    ['an array outside range mode', false, [1, 2], 0],
    ['a text of digits', false, '40', 0],
    ['an array in range mode', true, [10, 20], [10, 20]],
    ['a number in range mode', true, 5, [0, 0]]
  ])('setValue with %s', (_, range, value, expected) => {
    const datas = newDatas(config, { range, value: range ? [0, 0] : 0 })
    mountPart(Slider, datas)
    api(datas).setValue(value)
    expect(datas.value).toEqual(expected)
  })

  it('setColors always turns custom colours on; setMarks follows the key count', () => {
    const datas = newDatas(config)
    mountPart(Slider, datas)
    api(datas).setColors('', '')
    expect(datas.enableCustomColors).toBe(true)
    api(datas).setMarks({ 20: 'a' })
    expect([datas.marks, datas.enableMarks]).toEqual([{ 20: 'a' }, true])
    api(datas).setMarks({})
    expect([datas.marks, datas.enableMarks]).toEqual([{}, false])
    api(datas).setMarks(null)
    expect(datas.marks).toEqual({})
  })

  it('setStyle sets an own key unchecked and ignores others', () => {
    const datas = newDatas(config, { range: true, value: [0, 1] })
    mountPart(Slider, datas)
    api(datas).setStyle({ value: 5, extra: 1 })
    expect(datas.value).toBe(5)
    expect(datas).not.toHaveProperty('extra')
  })

  it('takes colours by message only from an object and replies to none of its own actions', async () => {
    const events = recordEvents()
    const datas = newDatas(config)
    mountPart(Slider, datas)
    command(datas, 'setColors', 'red')
    expect(datas.enableCustomColors).toBe(false)
    command(datas, 'setColors', { activeColor: '#f00' })
    command(datas, 'reset')
    command(datas, 'customAction', { secret: 'x' })
    await settle()
    expect([datas.activeColor, datas.enableCustomColors]).toEqual(['#f00', true])
    expect(events).toEqual([])
  })
})

describe('slider marks', () => {
  it('reads stored marks into rows by position', () => {
    expect(marksToRows({ 50: { style: { color: '#f00' }, label: 'half' }, 10: 'low', 80: { label: 'high' } })).toEqual([
      { position: 10, label: 'low', color: '#1989FA' },
      { position: 50, label: 'half', color: '#f00' },
      { position: 80, label: 'high', color: '#1989FA' }
    ])
  })

  it.each([
    [0, 100, 50],
    [0, 5, 3],
    [-5, 0, -2]
  ])('a new row between %i and %i sits at %i', (min, max, position) => {
    expect(newMarkRow(min, max).position).toBe(position)
  })

  it('writes rows within the bounds, the later of one position winning', () => {
    const rows = [
      { position: 0, label: 'a', color: '#1' },
      { position: 101, label: 'out', color: '#2' },
      { position: 0, label: 'b', color: '#3' },
      { position: 100, label: 'end', color: '#4' }
    ]
    expect(rowsToMarks(rows, 0, 100)).toEqual({ 0: { style: { color: '#3' }, label: 'b' }, 100: { style: { color: '#4' }, label: 'end' } })
  })
})
