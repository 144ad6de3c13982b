import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, newDatas, mountPart, command, settle } from './support.js'
import config from '@/components/library/basic/progress/config.js'
import Progress, { toPercentage, functionColour, colourScheme } from '@/components/library/basic/progress/index.vue'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

const api = (datas) => window.OrvaneAPI.getComponent(datas.id)

describe('progress values', () => {
  it.each([
    [150, 100],
    [-5, 0],
    ['42.5 percent', 42.5],
    ['none', 0],
    [0, 0],
    ['', 0],
    [undefined, 0]
  ])('%j shows %j', (value, expected) => {
    expect(toPercentage(value)).toBe(expected)
  })

  it.each([
    [29, '#909399'],
    [30, '#e6a23c'],
    [69, '#e6a23c'],
    [70, '#67c23a']
  ])('the function scheme colours %i as %s', (value, colour) => {
    expect(functionColour(value)).toBe(colour)
  })

  it.each([
    ['status colours', { useCustomColor: false }, undefined],
    ['single', { useCustomColor: true, colorType: 'single', color: '#123' }, '#123'],
    ['gradient without stops', { useCustomColor: true, colorType: 'gradient', gradientColors: null }, []],
    ['unknown type', { useCustomColor: true, colorType: 'odd', color: '#456' }, '#456']
  ])('scheme: %s', (_, datas, expected) => {
    expect(colourScheme(datas)).toEqual(expected)
  })
})

describe('progress host interface', () => {
  it('steps, completes, fails and resets the shown value without touching the design', () => {
    const datas = newDatas(config, { percentage: 95 })
    mountPart(Progress, datas)
    const bar = api(datas)
    bar.increase()
    expect(bar.getPercentage()).toBe(100)
    bar.setPercentage(5)
    bar.decrease(10)
    expect(bar.getPercentage()).toBe(0)
    bar.complete()
    bar.fail()
    expect([bar.getPercentage(), datas.status]).toEqual([100, 'exception'])
    bar.reset()
    expect([bar.getPercentage(), datas.status, datas.percentage]).toEqual([0, '', 95])
  })

  it('steps by 10 for a command without data and follows a designed change', async () => {
    const datas = newDatas(config, { percentage: 20 })
    mountPart(Progress, datas)
    command(datas, 'increase')
    await settle()
    expect(api(datas).getPercentage()).toBe(30)
    datas.percentage = 70
    await nextTick()
    expect(api(datas).getPercentage()).toBe(70)
  })

  it('shows the template with the first placeholder filled', async () => {
    const datas = newDatas(config, { useCustomFormat: true, customFormatText: '{percentage}% 已完成 {percentage}' })
    const wrapper = mountPart(Progress, datas)
    expect(wrapper.find('.custom-content').text()).toBe('50% 已完成 {percentage}')
  })
})

describe('progress animation', () => {
  function clock() {
    let now = 0
    let queued = new Map()
    let next = 1
    vi.spyOn(performance, 'now').mockImplementation(() => now)
    vi.stubGlobal('requestAnimationFrame', (callback) => { queued.set(next, callback); return next++ })
    vi.stubGlobal('cancelAnimationFrame', (id) => queued.delete(id))
    return {
      advance(ms) {
        now += ms
        const due = queued
        queued = new Map()
        for (const callback of due.values()) callback(now)
      },
      pending: () => queued.size
    }
  }

  it('eases to the target and ends exactly on it', () => {
    const time = clock()
    const datas = newDatas(config, { percentage: 0 })
    mountPart(Progress, datas)
    api(datas).animate(100, 2000)
    time.advance(1000)
    expect(api(datas).getPercentage()).toBe(88)
    time.advance(1500)
    expect(api(datas).getPercentage()).toBe(100)
    expect(time.pending()).toBe(0)
  })

  it('a new animation replaces the running one', () => {
    const time = clock()
    const datas = newDatas(config, { percentage: 0 })
    mountPart(Progress, datas)
    api(datas).animate(100, 1000)
    api(datas).animate(10, 1000)
    expect(time.pending()).toBe(1)
    time.advance(1000)
    expect(api(datas).getPercentage()).toBe(10)
  })

  it.each([0, -1])('a duration of %i sets the target at once', (duration) => {
    const time = clock()
    const datas = newDatas(config, { percentage: 0 })
    mountPart(Progress, datas)
    api(datas).animate(60, duration)
    expect([api(datas).getPercentage(), time.pending()]).toEqual([60, 0])
  })

  it('unmounting stops it', () => {
    const time = clock()
    const datas = newDatas(config, { percentage: 0 })
    const wrapper = mountPart(Progress, datas)
    api(datas).animate(100, 1000)
    wrapper.unmount()
    expect(time.pending()).toBe(0)
  })
})
