import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import Image, { base64ImageSource, loadingStatus } from '@/components/library/basic/image/index.vue'
import ImageEditor from '@/components/library/basic/image/editor.vue'
import { fillImageDefaults, imageEditorState, applyRadiusSwitch, applySizeSwitch } from '@/components/library/basic/image/imageEditorRules.js'
import config from '@/components/library/basic/image/config.js'
import { quiet, recordEvents, newDatas, mountEditor, command, settle, placePart, unmountParts } from './support.js'

let events
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  unmountParts()
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const place = (overrides = {}) => placePart(Image, config, overrides)
const picture = (wrapper) => wrapper.find('.image-element img')

describe('image base64 sources', () => {
  it.each([
    ['iVBORw0KGgo=', undefined, 'data:image/png;base64,iVBORw0KGgo='],
    ['/9j/4AAQ', 'image/jpeg', 'data:image/jpeg;base64,/9j/4AAQ'],
    ['data:image/gif;base64,R0lG', 'image/jpeg', 'data:image/gif;base64,R0lG']
  ])('%s with %s gives %s', (data, mime, expected) => {
    expect(base64ImageSource(data, mime)).toBe(expected)
  })

  it('the host action without a type uses PNG, and isBase64Image follows the source', async () => {
    const { datas, api } = place()
    expect(api.isBase64Image()).toBe(false)
    api.setImageSrc('https://example.test/a.png')
    expect(api.isBase64Image()).toBe(false)
    command(datas, 'setImageBase64', { base64Data: 'AAAA' })
    await settle()
    expect(datas.imageSrc).toBe('data:image/png;base64,AAAA')
    expect(api.isBase64Image()).toBe(true)
  })
})

describe('image loading status', () => {
  it.each([
    [false, false, 'a.png', { loading: false, error: false, loaded: 'a.png' }],
    [true, false, 'a.png', { loading: true, error: false, loaded: false }],
    [false, true, 'a.png', { loading: false, error: true, loaded: false }],
    [false, false, '', { loading: false, error: false, loaded: '' }]
  ])('loading %s error %s', (loading, error, src, expected) => {
    expect(loadingStatus(loading, error, src)).toEqual(expected)
  })

  it('reports loading until the picture has arrived, then loaded with its address', async () => {
    const { api, wrapper } = place({ imageSrc: 'pic/a.png' })
    await nextTick()
    expect(api.getLoadingStatus()).toEqual({ loading: true, error: false, loaded: false })
    await picture(wrapper).trigger('load')
    expect(api.getLoadingStatus()).toEqual({ loading: false, error: false, loaded: 'pic/a.png' })
    api.setImageSrc('pic/b.png')
    await nextTick()
    expect(api.getLoadingStatus().loading).toBe(true)
    await picture(wrapper).trigger('error')
    expect(api.getLoadingStatus()).toEqual({ loading: false, error: true, loaded: false })
    expect(wrapper.find('.image-error').text()).toBe('加载失败')
  })

  it('reload blanks the picture for a moment and loads it again; with no picture it does nothing', async () => {
    vi.useFakeTimers()
    const empty = place()
    empty.api.reload()
    await nextTick()
    expect(empty.api.getLoadingStatus()).toEqual({ loading: false, error: false, loaded: '' })
    vi.advanceTimersByTime(100)
    expect(empty.datas.imageSrc).toBe('')

    const { api, datas, wrapper } = place({ imageSrc: 'pic/a.png' })
    api.reload()
    await nextTick()
    expect(wrapper.find('.image-placeholder').exists()).toBe(true)
    expect(api.getLoadingStatus()).toMatchObject({ loading: true, loaded: false })
    vi.advanceTimersByTime(50)
    await nextTick()
    expect(datas.imageSrc).toBe('pic/a.png')
    expect(api.getLoadingStatus().loading).toBe(true)
  })

  it('a source set while a reload is pending is not overwritten by the restore', async () => {
    vi.useFakeTimers()
    const { api, datas } = place({ imageSrc: 'pic/a.png' })
    api.reload()
    await nextTick()
    api.setImageSrc('pic/new.png')
    await nextTick()
    vi.advanceTimersByTime(200)
    await nextTick()
    expect(datas.imageSrc).toBe('pic/new.png')
  })
})

describe('image host methods and clicks', () => {
  it('answers its getters with their fallbacks and patches only keys it has', () => {
    const { api, datas } = place({ fit: '', borderRadius: '', alt: '' })
    expect([api.getFit(), api.getBorderRadius(), api.getAlt(), api.getImageSrc()]).toEqual(['cover', '0px', '', ''])
    api.setBorderRadius(10)
    expect(datas.borderRadius).toBe('10px')
    api.setBorderRadius('50%')
    expect(datas.borderRadius).toBe('50%')
    api.setStyle({ fit: 'contain', nothing: 1 })
    expect(datas.fit).toBe('contain')
    expect(datas).not.toHaveProperty('nothing')
    api.setStyle('fit')
    expect(datas.fit).toBe('contain')
  })

  it('a click sends the picture state; the placeholder and a disabled image send nothing', async () => {
    const { datas, wrapper } = place()
    await wrapper.find('.image-placeholder').trigger('click')
    datas.imageSrc = 'x'.repeat(300)
    await nextTick()
    await wrapper.find('.image-element').trigger('click')
    expect(events.map((event) => [event.eventType, event.data])).toEqual([
      ['click', { imageSrc: 'x'.repeat(300), alt: '图片', fit: 'cover', loading: true, error: false }]
    ])
    datas.disabled = true
    await nextTick()
    await wrapper.find('.image-element').trigger('click')
    expect(events).toHaveLength(1)
  })
})

describe('image editor', () => {
  it('fills empty texts and absent switches, and sets its switches from the data', () => {
    const datas = { alt: '', borderRadius: '12px', width: '100%', height: '100%', lazy: true }
    fillImageDefaults(datas)
    expect(datas).toMatchObject({ alt: '图片', fit: 'cover', objectPosition: 'center', lazy: true, showLoading: true, disabled: false })
    expect(imageEditorState(datas)).toEqual({ radiusOn: true, sizeOn: false, radius: 12 })
  })

  it('the radius switch gives 4px from 0px and squares again; the size switch off resets the size', () => {
    const datas = { borderRadius: '0px', width: '50px', height: '10%' }
    expect(applyRadiusSwitch(datas, true)).toBe(4)
    expect(datas.borderRadius).toBe('4px')
    expect(applyRadiusSwitch(datas, false)).toBe(0)
    expect(datas.borderRadius).toBe('0px')
    applySizeSwitch(datas, true)
    expect(datas.width).toBe('50px')
    applySizeSwitch(datas, false)
    expect([datas.width, datas.height]).toEqual(['100%', '100%'])
  })

  it('shows the radius row only while the radius switch is on', async () => {
    const datas = newDatas(config)
    const wrapper = mountEditor(ImageEditor, datas)
    const labels = () => wrapper.findAll('.el-form-item__label').map((label) => label.text())
    expect(labels()).not.toContain('圆角大小')
    const row = wrapper.findAll('.el-form-item').find((item) => item.find('.el-form-item__label').text() === '圆角设置')
    await row.find('.el-switch').trigger('click')
    expect(datas.borderRadius).toBe('4px')
    expect(labels()).toContain('圆角大小')
  })
})
