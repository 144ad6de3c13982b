import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { h, reactive, nextTick } from 'vue'
import { mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import componentBridgeService from '@/services/bridge/ComponentBridgeService'
import Card from '@/components/library/basic/card/index.vue'
import Fieldset from '@/components/library/basic/fieldset/index.vue'
import Row, { pageAddressOf, routeOfPage } from '@/components/library/basic/row/index.vue'
import cardConfig from '@/components/library/basic/card/config.js'
import fieldsetConfig from '@/components/library/basic/fieldset/config.js'
import rowConfig from '@/components/library/basic/row/config.js'

let replies
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  replies = []
  vi.spyOn(componentBridgeService, 'sendMessage').mockImplementation((eventType, _datas, data) =>
    replies.push({ eventType, data })
  )
})
afterEach(() => {
  vi.restoreAllMocks()
  delete window.__DESIGN_MODE__
})

let serial = 0
function place(component, config, overrides = {}) {
  const datas = reactive({ ...structuredClone(config.setStyle), id: `${config.component}-${++serial}`, ...overrides })
  const wrapper = mount(component, {
    props: { datas },
    slots: { [datas.id]: () => h('span', { class: 'child' }, 'child') },
    global: { plugins: [ElementPlus] },
    attachTo: document.body
  })
  const command = async (action, data) => {
    componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId: 'm-1' })
    await nextTick()
    return replies.filter((reply) => ['response', 'error'].includes(reply.eventType))
  }
  return { datas, wrapper, command, api: () => window.OrvaneAPI.getComponent(datas.id) }
}

describe('single-section containers', () => {
  it.each([
    ['card', Card, cardConfig],
    ['fieldset', Fieldset, fieldsetConfig],
    ['row', Row, rowConfig]
  ])('%s draws its children in the one section named by its id', (_name, component, config) => {
    const { datas, wrapper } = place(component, config)
    const sections = wrapper.findAll('[data-section-id]')
    expect(sections).toHaveLength(1)
    expect(sections[0].attributes('data-section-id')).toBe(datas.id)
    expect(sections[0].find('.child').exists()).toBe(true)
    wrapper.unmount()
  })
})

describe('card', () => {
  it('shows the title strip only for a non-empty header and the content text only when set', async () => {
    const { datas, wrapper, api } = place(Card, cardConfig, { header: '' })
    expect(wrapper.find('.el-card__header').exists()).toBe(false)
    api().setHeader('标题')
    datas.content = ''
    await nextTick()
    expect(wrapper.find('.el-card__header').text()).toBe('标题')
    expect(wrapper.find('.card-content-text').exists()).toBe(false)
    wrapper.unmount()
  })

  it.each([
    [undefined, '20px'],
    ['not an object', '20px'],
    [{ padding: '' }, '20px'],
    [{ padding: '8px', color: 'red' }, '8px']
  ])('body style %j gives the padding %s', (bodyStyle, padding) => {
    const { wrapper } = place(Card, cardConfig, { bodyStyle })
    const body = wrapper.find('.el-card__body').element
    expect(body.style.padding).toBe(padding)
    expect(body.style.position).toBe('relative')
    wrapper.unmount()
  })

  it('keeps only the three shadow modes and answers nothing to its setters', async () => {
    const { datas, command, api } = place(Card, cardConfig)
    expect(await command('setShadow', 'none')).toEqual([])
    expect(datas.shadow).toBe('always')
    await command('setShadow', 'hover')
    expect(api().getShadow()).toBe('hover')
    await command('setContent', '新内容')
    expect(datas.content).toBe('新内容')
    expect(await command('getText')).toEqual([{ eventType: 'response', data: expect.objectContaining({ result: '' }) }])
  })

  it('reports click and pointer entry with empty payloads', async () => {
    const { wrapper } = place(Card, cardConfig)
    await wrapper.find('.el-card').trigger('click')
    await wrapper.find('.el-card').trigger('mouseenter')
    expect(replies.map(({ eventType, data }) => [eventType, data])).toEqual([['click', {}], ['mouseEnter', {}]])
    wrapper.unmount()
  })
})

describe('fieldset', () => {
  it.each([
    [{}, '4px'],
    [{ borderRadius: '' }, '4px'],
    [{ borderRadius: 0 }, '0px'],
    [{ borderRadius: 9 }, '9px']
  ])('radius %j gives corners of %s', (overrides, radius) => {
    const { wrapper } = place(Fieldset, { ...fieldsetConfig, setStyle: { ...fieldsetConfig.setStyle, borderRadius: undefined } }, overrides)
    expect(wrapper.element.style.borderRadius).toBe(radius)
    wrapper.unmount()
  })

  it.each([
    ['top-center', { marginLeft: 'auto', marginRight: 'auto', textAlign: 'center' }],
    ['top-right', { marginLeft: 'auto', marginRight: '16px', textAlign: 'right' }],
    ['bottom', { marginLeft: '16px', textAlign: '' }]
  ])('caption at %s', (labelPosition, expected) => {
    const { wrapper } = place(Fieldset, fieldsetConfig, { labelPosition })
    const legend = wrapper.find('legend').element.style
    for (const [key, value] of Object.entries(expected)) expect(legend[key]).toBe(value)
    wrapper.unmount()
  })

  it('drops the legend for an empty caption and pads an empty padding with 16px', () => {
    const { wrapper } = place(Fieldset, fieldsetConfig, { labelText: '', padding: '' })
    expect(wrapper.find('legend').exists()).toBe(false)
    expect(wrapper.find('.fieldset-content').element.style.padding).toBe('16px')
    wrapper.unmount()
  })

  it('setBorderStyle skips empty values and ignores what is not an object', async () => {
    const { datas, command, api } = place(Fieldset, fieldsetConfig)
    await command('setBorderStyle', { color: '', width: 0, style: 'dashed', radius: 8 })
    await command('setBorderStyle', 'thick')
    expect(api().getBorderStyle()).toEqual({ color: '#DCDFE6', width: 1, style: 'dashed', radius: 8 })
    expect(datas.borderStyle).toBe('dashed')
  })
})

describe('row page addresses', () => {
  const location = { origin: 'http://127.0.0.1:5173', pathname: '/app/index.html' }
  it.each([
    ['Page_1', '/'],
    ['PAGE_1', '/'],
    ['page_1', '/'],
    ['page_3', '/page_3'],
    ['Page_3', '/page_3'],
    ['Page_10', '/page_10']
  ])('%s routes to %s', (pageName, route) => {
    expect(routeOfPage(pageName)).toBe(route)
    expect(pageAddressOf(pageName, location)).toBe(`http://127.0.0.1:5173/app/index.html#${route}`)
  })
})

describe('row modes', () => {
  it('in the designer shows a placeholder naming the page and never a frame', async () => {
    window.__DESIGN_MODE__ = true
    const { wrapper } = place(Row, rowConfig, { containerMode: 'page', targetPageName: 'page_2', targetCanvasId: 'c2' })
    await nextTick()
    expect(wrapper.find('iframe').exists()).toBe(false)
    expect(wrapper.find('.mask-page-name').text()).toBe('page_2')
    expect(wrapper.find('.mask-page-file').text()).toBe('(page_2)')
    expect(wrapper.find('[data-section-id]').exists()).toBe(false)
    wrapper.unmount()
  })

  it('at run time loads the page in a frame, and the override and redetection switch it', async () => {
    const { wrapper, command } = place(Row, rowConfig, { containerMode: 'page', targetPageName: 'Page_1' })
    await nextTick()
    const frame = wrapper.find('iframe.page-iframe')
    expect(frame.attributes('src')).toBe(`${window.location.origin}${window.location.pathname}#/`)
    window.__DESIGN_MODE__ = true
    expect((await command('redetectDesignMode')).at(-1).data.result).toEqual({ success: true, designMode: true })
    expect(wrapper.find('iframe').exists()).toBe(false)
    await command('setDesignMode', { mode: false })
    expect(wrapper.find('iframe').exists()).toBe(true)
    wrapper.unmount()
  })

  it('without a page name shows the not-configured notice, and a failed load then the error notice', async () => {
    const { datas, wrapper } = place(Row, rowConfig, { containerMode: 'page', targetPageName: 'page_2' })
    await nextTick()
    await wrapper.find('iframe').trigger('error')
    datas.targetPageName = ''
    await nextTick()
    expect(wrapper.find('.page-load-error').text()).toContain('无法加载页面: page_2')
    datas.containerMode = 'component'
    await nextTick()
    datas.containerMode = 'page'
    await nextTick()
    expect(wrapper.find('.page-not-configured').text()).toBe('ℹ️请在设计模式下配置要加载的页面')
    wrapper.unmount()
  })

  it.each(['page', 'grid'])('mode %s draws no section and keeps the children out', async (containerMode) => {
    const { wrapper } = place(Row, rowConfig, { containerMode })
    expect(wrapper.find('[data-section-id]').exists()).toBe(false)
    expect(wrapper.find('.child').exists()).toBe(false)
    wrapper.unmount()
  })

  it('answers route commands in component mode with failure, and a navigate without data with an error', async () => {
    const { command, api } = place(Row, rowConfig)
    expect(api().getCurrentRoute()).toBeNull()
    expect((await command('navigateToRoute', { routePath: '/page_2' })).at(-1).data.result).toEqual({
      success: false,
      routePath: '/page_2'
    })
    expect((await command('navigateToRoute')).at(-1).eventType).toBe('error')
    expect(await command('setLayout', { gap: '4px', alignItems: '' })).toHaveLength(2)
    expect(api().getLayout()).toEqual({ flexDirection: 'row', justifyContent: 'flex-start', alignItems: 'stretch', gap: '4px' })
  })

  it('draws the border only when switched on, with 0 as a square corner', async () => {
    const { datas, wrapper } = place(Row, rowConfig, { borderRadius: 0, borderWidth: 2 })
    expect(wrapper.element.style.border).toBe('')
    datas.showBorder = true
    await nextTick()
    expect(wrapper.element.style.borderRadius).toBe('0px')
    expect(wrapper.element.style.borderWidth).toBe('2px')
    wrapper.unmount()
  })
})
