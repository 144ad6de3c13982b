import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import Carousel, { parseInterval, safeSlideLink } from '@/components/library/basic/carousel/index.vue'
import CarouselEditor from '@/components/library/basic/carousel/editor.vue'
import { fillCarouselDefaults, newSlide, deleteSlide, saveSlide } from '@/components/library/basic/carousel/carouselRules.js'
import { uniqueTimeId } from '@/components/library/shared/timeIds.js'
import config from '@/components/library/basic/carousel/config.js'
import { quiet, recordEvents, newDatas, mountEditor, command, settle, placePart, unmountParts } from './support.js'

let events
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  unmountParts()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const place = (overrides = {}) => placePart(Carousel, config, { autoplay: false, ...overrides })
const slide = (id, extra = {}) => ({ id, imageUrl: '', alt: `图${id}`, linkUrl: '', linkTarget: '_blank', title: '', ...extra })

describe('carousel interval parsing', () => {
  it.each([
    ['2500ms', 2500], [2500, 2500], ['4000', 4000], [' 700', 700],
    [0, null], [-5, null], ['abc', null], [undefined, null], [null, null], [1.9, 1]
  ])('%s gives %s', (value, expected) => {
    expect(parseInterval(value)).toBe(expected)
  })

  it('setInterval keeps the interval for values it refuses, and the window timer is the real one', () => {
    const { api, datas } = place()
    api.setInterval('2500ms')
    expect(datas.interval).toBe(2500)
    for (const refused of [0, -5, 'abc']) api.setInterval(refused)
    expect(datas.interval).toBe(2500)
    expect(window.setInterval).toBe(globalThis.setInterval)
    expect(api.setInterval).not.toBe(window.setInterval)
  })
})

describe('carousel slide links', () => {
  it.each([
    ['https://example.test/a', 'https://example.test/a'],
    ['HTTP://example.test', 'HTTP://example.test'],
    ['/shop/item?id=1', '/shop/item?id=1'],
    ['page.html#top', 'page.html#top'],
    ['javascript:alert(1)', ''],
    [' java\tscript:alert(1)', ''],
    ['vbscript:msgbox', ''],
    ['data:text/html,<script>1</script>', ''],
    ['file:///etc/passwd', ''],
    ['//evil.test/x', ''],
    ['\\\\evil.test', '']
  ])('%s is followed as %j', (url, expected) => {
    expect(safeSlideLink(url)).toBe(expected)
  })

  it('a slide with a link opens it with noopener and reports the click; one without sends nothing', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null)
    const { wrapper, datas } = place({ carouselItems: [slide('a', { linkUrl: 'https://example.test/a' }), slide('b')] })
    await nextTick()
    const contents = wrapper.findAll('.carousel-item-content')
    await contents[1].trigger('click')
    expect(events).toEqual([])
    await contents[0].trigger('click')
    expect(open).toHaveBeenCalledWith('https://example.test/a', '_blank', 'noopener,noreferrer')
    expect(events.map((e) => [e.eventType, e.data.linkUrl, e.data.clickedItem.id])).toEqual([['click', 'https://example.test/a', 'a']])
    datas.carouselItems[0].linkUrl = 'javascript:alert(1)'
    await nextTick()
    await contents[0].trigger('click')
    expect(open).toHaveBeenCalledTimes(1)
  })

  it('never follows a link on the designer canvas', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null)
    window.__DESIGN_MODE__ = true
    try {
      const { wrapper } = place({ carouselItems: [slide('a', { linkUrl: 'https://example.test/a' })] })
      await nextTick()
      await wrapper.find('.carousel-item-content').trigger('click')
    } finally {
      delete window.__DESIGN_MODE__
    }
    expect(open).not.toHaveBeenCalled()
    expect(events.map((e) => e.eventType)).toEqual(['click'])
  })
})

describe('carousel host methods', () => {
  it('shows three placeholder slides without writing them, and an empty list as no slides', async () => {
    const { wrapper, datas } = place({ carouselItems: undefined })
    await nextTick()
    expect(wrapper.findAll('.placeholder-content')).toHaveLength(3)
    expect(wrapper.find('.placeholder-content').text()).toBe('点击编辑添加图片')
    expect(datas.carouselItems).toBeUndefined()
    datas.carouselItems = []
    await nextTick()
    expect(wrapper.findAll('.el-carousel__item')).toHaveLength(0)
  })

  it('moves between slides, selects by id text, and counts from 0', async () => {
    const { api } = place({ carouselItems: [slide('x'), slide('3'), slide('y'), slide('z')] })
    await nextTick()
    expect(api.getActiveIndex()).toBe(0)
    api.next()
    expect(api.getActiveIndex()).toBe(1)
    api.setActiveIndex('3')
    expect(api.getActiveIndex()).toBe(1)
    api.setActiveIndex(3)
    expect(api.getActiveIndex()).toBe(3)
  })

  it('refuses an added slide whose id is taken, or that has none, and removes by id', () => {
    const { api, datas } = place()
    api.addItem(slide('1'))
    api.addItem({ alt: 'no id' })
    api.addItem(null)
    api.addItem(slide('9'))
    expect(datas.carouselItems.map((item) => item.id)).toEqual(['1', '2', '3', '9'])
    api.removeItem('2')
    api.removeItem('nope')
    expect(datas.carouselItems.map((item) => item.id)).toEqual(['1', '3', '9'])
    api.setItems('not a list')
    expect(api.getItems()).toHaveLength(3)
  })

  it('a failed picture shows again once its address changes', async () => {
    const { wrapper, datas } = place({ carouselItems: [slide('a', { imageUrl: 'broken.png' })] })
    await nextTick()
    await wrapper.find('.carousel-image').trigger('error')
    expect(wrapper.find('.carousel-image').isVisible()).toBe(false)
    datas.carouselItems[0].imageUrl = 'fixed.png'
    await nextTick()
    expect(wrapper.find('.carousel-image').isVisible()).toBe(true)
  })

  it('commands reach the methods of their names, and the getters answer', async () => {
    const { datas } = place()
    command(datas, 'setAutoplay', 1)
    command(datas, 'removeItem', '1')
    command(datas, 'setInterval', 5000)
    command(datas, 'getActiveIndex', undefined, 'g-1')
    command(datas, 'getAutoplay', undefined, 'g-2')
    command(datas, 'getItems', undefined, 'g-3')
    await settle()
    expect(datas.autoplay).toBe(true)
    expect(datas.interval).toBe(5000)
    expect(datas.carouselItems.map((item) => item.id)).toEqual(['2', '3'])
    const replies = events.filter((event) => event.eventType === 'response').map(({ data }) => [data.action, data.messageId, data.result])
    expect(replies).toEqual([['getActiveIndex', 'g-1', 0], ['getAutoplay', 'g-2', true], ['getItems', 'g-3', datas.carouselItems]])
  })
})

describe('carousel editor rules', () => {
  it('fills missing slides and keys, keeping fields that are present', () => {
    const datas = { carouselItems: [{ id: 'k', alt: '' }], interval: 0, cardScale: 0, height: '' }
    fillCarouselDefaults(datas)
    expect(datas.carouselItems).toEqual([{ id: 'k', alt: '', linkTarget: '_blank', imageUrl: '', linkUrl: '', title: '' }])
    expect(datas).toMatchObject({ interval: 3000, cardScale: 0.83, height: '300px', autoplay: true, type: '' })
    const empty = { carouselItems: [] }
    fillCarouselDefaults(empty)
    expect(empty.carouselItems.map((item) => item.id)).toEqual(['1', '2', '3'])
  })

  it('new ids from the clock never repeat one in the list', () => {
    expect(uniqueTimeId(['5', 6], 5)).toBe(7)
    expect(uniqueTimeId([], 42)).toBe(42)
    const items = [slide(String(Date.now()))]
    expect(newSlide(items).id).not.toBe(items[0].id)
    expect(newSlide(items).alt).toBe('轮播图片 2')
  })

  it('keeps the last slide, and moves the first shown slide back inside the list', () => {
    const datas = { carouselItems: [slide('a'), slide('b')], initialIndex: 1 }
    expect(deleteSlide(datas, 1)).toBeNull()
    expect(datas.initialIndex).toBe(0)
    expect(deleteSlide(datas, 0)).toBe('至少需要保留一个轮播项')
    expect(datas.carouselItems).toHaveLength(1)
  })

  it.each([
    [{ id: ' ', alt: 'x' }, -1, '请输入轮播项ID'],
    [{ id: 'n', alt: '  ' }, -1, '请输入图片标题'],
    [{ id: 'a', alt: 'x' }, -1, 'ID已存在，请使用其他ID'],
    [{ id: 'b', alt: 'x' }, 0, 'ID已存在，请使用其他ID'],
    [{ id: 'n', alt: 'x' }, -1, null],
    [{ id: 'renamed', alt: 'x' }, 0, null]
  ])('saving %j at %i answers %s', (edited, index, expected) => {
    const datas = { carouselItems: [slide('a'), slide('b')] }
    expect(saveSlide(datas, edited, index)).toBe(expected)
    if (expected) expect(datas.carouselItems.map((item) => item.id)).toEqual(['a', 'b'])
  })

  it('the editor writes the default slides into a node that has none', () => {
    const datas = newDatas(config, { carouselItems: undefined })
    const wrapper = mountEditor(CarouselEditor, datas)
    expect(datas.carouselItems.map((item) => item.id)).toEqual(['1', '2', '3'])
    expect(wrapper.text()).toContain('当前共 3 个轮播项')
  })
})
