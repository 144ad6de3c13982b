import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import Dialog, { dialogPageAddress } from '@/components/library/service/dialog/index.vue'
import DialogEditor from '@/components/library/service/dialog/editor.vue'
import dialogConfig from '@/components/library/service/dialog/config.js'
import Loading, { loadingOptions } from '@/components/library/service/loading/index.vue'
import LoadingEditor from '@/components/library/service/loading/editor.vue'
import loadingConfig from '@/components/library/service/loading/config.js'

let events
const mounted = []
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  mounted.splice(0).forEach((wrapper) => wrapper.unmount())
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})
const mountService = (part, datas) => {
  const wrapper = mountPart(part, datas)
  mounted.push(wrapper)
  return wrapper
}

const replies = () => events.filter((event) => ['response', 'error'].includes(event.eventType))
const api = (datas) => window.OrvaneAPI.getComponent(datas.id)

describe('dialog page address', () => {
  const location = { origin: 'http://127.0.0.1:5173', pathname: '/app/index.html', href: 'http://127.0.0.1:5173/app/index.html?x=1#/page_4' }
  it.each([
    ['', ''],
    ['Page_1', 'http://127.0.0.1:5173/app/index.html#/'],
    ['page_1', 'http://127.0.0.1:5173/app/index.html#/'],
    ['Page_2', 'http://127.0.0.1:5173/app/index.html#/page_2'],
    ['#/page_2', 'http://127.0.0.1:5173/app/index.html#/page_2'],
    ['index.html#/Page_3', 'http://127.0.0.1:5173/app/index.html#/page_3'],
    ['https://example.test/a?b=1', 'https://example.test/a?b=1'],
    ['HTTPS://example.test/a', 'http://127.0.0.1:5173/app/index.html#/https://example.test/a']
  ])('%j gives %j', (pageName, address) => {
    expect(dialogPageAddress(pageName, location)).toBe(address)
  })

  it('works from a locally opened build', () => {
    expect(dialogPageAddress('Page_2', { origin: 'null', pathname: '/dist/index.html' })).toBe('null/dist/index.html#/page_2')
  })
})

describe('dialog service', () => {
  const place = (overrides) => {
    const datas = newDatas(dialogConfig, overrides)
    return { datas, wrapper: mountService(Dialog, datas) }
  }
  const dialogTitle = () => document.querySelector('.ov-dialog-service .el-dialog__title')?.textContent

  it('keeps a host width, restores the close button and the default title on the next show', async () => {
    const { datas } = place({ defaultTitle: '默认' })
    const dialog = api(datas)
    expect(dialog.show({ title: '一', width: '80%', showClose: false })).toBe(true)
    await settle()
    expect(dialogTitle()).toBe('一')
    expect(document.querySelector('.ov-dialog-service').style.getPropertyValue('--el-dialog-width')).toBe('80%')
    expect(document.querySelector('.ov-dialog-service .el-dialog__headerbtn')).toBeNull()
    dialog.show()
    await settle()
    expect(dialogTitle()).toBe('默认')
    expect(document.querySelector('.ov-dialog-service').style.getPropertyValue('--el-dialog-width')).toBe('80%')
    expect(document.querySelector('.ov-dialog-service .el-dialog__headerbtn')).not.toBeNull()
    dialog.setTitle('')
    expect(dialog.getTitle()).toBe('提示')
    expect(dialog.isVisible()).toBe(true)
    expect(dialog.hide()).toBe(true)
    expect(dialog.isVisible()).toBe(false)
  })

  it('writes a page name into the stored properties and shows the frame only while open', async () => {
    const { datas } = place()
    const dialog = api(datas)
    dialog.show()
    await settle()
    expect(document.querySelector('.page-not-configured').textContent).toContain('请配置要加载的页面')
    dialog.show({ pageName: 'Page_3' })
    await settle()
    expect(datas.targetPageName).toBe('Page_3')
    expect(dialog.getPage()).toBe('Page_3')
    const frame = document.querySelector('.ov-dialog-service iframe.page-iframe')
    expect(frame.getAttribute('src')).toMatch(/#\/page_3$/)
    expect(frame.style.height).toBe('400px')
    dialog.hide()
    await settle()
    expect(document.querySelector('iframe.page-iframe')).toBeNull()
  })

  it('reports a frame load and error with plain fields only', async () => {
    const { datas } = place({ targetPageName: 'Page_2' })
    api(datas).show({ title: '详情' })
    await settle()
    const frame = document.querySelector('iframe.page-iframe')
    await new Promise((resolve) => setTimeout(resolve, 50))
    events.length = 0
    frame.dispatchEvent(new Event('load'))
    frame.dispatchEvent(new Event('error'))
    const sent = events.filter((event) => event.eventType.startsWith('page'))
    expect(sent.map((event) => event.eventType)).toEqual(['pageLoaded', 'pageLoadError'])
    expect(sent[0].data).toMatchObject({ componentId: datas.id, componentName: '对话框服务', dialogTitle: '详情', targetPageName: 'Page_2' })
    expect(sent[0].data.pageUrl).toMatch(/#\/page_2$/)
    expect(sent[1].data.error).toBe('页面加载失败')
    expect(JSON.parse(JSON.stringify(sent[1].data))).toEqual(sent[1].data)
  })

  it('takes a command text as the title and answers none of its actions', async () => {
    const { datas } = place()
    command(datas, 'show', '标题文字')
    await settle()
    expect(api(datas).getTitle()).toBe('标题文字')
    command(datas, 'setPage', 'Page_5')
    command(datas, 'setTitle', '新')
    command(datas, 'hide')
    await settle()
    expect(datas.targetPageName).toBe('Page_5')
    expect(api(datas).isVisible()).toBe(false)
    expect(replies()).toEqual([])
  })

  it('editor fills empty defaults, keeps set switches and shows the host calls under the name', async () => {
    const datas = newDatas(dialogConfig, { defaultTitle: '', defaultWidth: '', modal: false, center: undefined, componentName: '' })
    const wrapper = mountEditor(DialogEditor, datas)
    expect(datas).toMatchObject({ defaultTitle: '提示', defaultWidth: '50%', modal: false, center: false })
    const calls = () => wrapper.findAll('.usage-call').map((line) => line.text())
    expect(calls()[0]).toBe(`window.OrvaneAPI.getComponent('${datas.id}').show({title: '标题', showClose: true});`)
    datas.componentName = '弹窗'
    await nextTick()
    expect(calls()).toEqual([
      "window.OrvaneAPI.getComponent('弹窗').show({title: '标题', showClose: true});",
      "window.OrvaneAPI.getComponent('弹窗').hide();",
      "window.OrvaneAPI.getComponent('弹窗').setPage('Page_2');"
    ])
    wrapper.unmount()
  })
})

describe('loading service', () => {
  const masks = () => document.querySelectorAll('.el-loading-mask')
  const maskText = () => document.querySelector('.el-loading-mask .el-loading-text')?.textContent
  const locked = () => document.body.classList.contains('el-loading-parent--hidden')
  const fadeOut = () => new Promise((resolve) => setTimeout(resolve, 450))

  it.each([
    ['', { message: '请稍候' }, { text: '请稍候', lock: true, background: 'rgba(0, 0, 0, 0.7)' }],
    ['正在处理', { message: '', lock: false, background: '#fff' }, { text: '正在处理', lock: false, background: '#fff' }],
    [undefined, { message: '', lock: undefined }, { text: '加载中...', lock: true }]
  ])('options of show(%j) over %j', (message, datas, expected) => {
    expect(loadingOptions(message, datas)).toMatchObject({ ...expected, fullscreen: true })
  })

  it('shows one mask at a time and answers hide with whether one was open', async () => {
    const datas = newDatas(loadingConfig)
    mountService(Loading, datas)
    const loading = api(datas)
    expect(loading.show('正在处理数据...')).toBe(true)
    loading.show()
    await settle()
    expect(masks()).toHaveLength(1)
    expect(maskText()).toBe('加载中...')
    expect(loading.hide()).toBe(true)
    expect(loading.hide()).toBe(false)
  })

  it('a show while the last mask fades out keeps its scroll lock', async () => {
    const datas = newDatas(loadingConfig)
    mountService(Loading, datas)
    const loading = api(datas)
    loading.show('一')
    loading.hide()
    loading.show('二')
    await fadeOut()
    expect(masks()).toHaveLength(1)
    expect(maskText()).toBe('二')
    expect(locked()).toBe(true)
  })

  it('answers no command and removes an open mask at unmount', async () => {
    const datas = newDatas(loadingConfig)
    const wrapper = mountService(Loading, datas)
    command(datas, 'show', '命令')
    await settle()
    expect(maskText()).toBe('命令')
    command(datas, 'hide')
    command(datas, 'show')
    await settle()
    wrapper.unmount()
    expect(masks()).toHaveLength(0)
    expect(locked()).toBe(false)
    expect(replies()).toEqual([])
  })

  it('editor fills an empty text and colour and an absent lock', () => {
    const datas = newDatas(loadingConfig, { message: '', background: '', lock: undefined })
    mountEditor(LoadingEditor, datas).unmount()
    expect(datas).toMatchObject({ message: '加载中...', background: 'rgba(0, 0, 0, 0.7)', lock: true })
  })
})
