// Markup goes through DOMPurify, which needs a faithful HTML parser.
// @vitest-environment jsdom
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { reactive, nextTick } from 'vue'
import { mount } from '@vue/test-utils'
import componentBridgeService from '@/services/bridge/ComponentBridgeService'

const shown = vi.hoisted(() => [])
vi.mock('element-plus', async (original) => {
  const actual = await original()
  const ElMessage = (options) => {
    const handle = { options, close: () => options.onClose() }
    shown.push(handle)
    return handle
  }
  ElMessage.closeAll = () => shown.splice(0).forEach((handle) => handle.close())
  return { ...actual, ElMessage }
})

const { default: MessageService, effectiveMessageOptions } = await import('@/components/library/service/message/index.vue')
const { default: messageConfig } = await import('@/components/library/service/message/config.js')

let events
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  events = []
  shown.length = 0
  vi.spyOn(componentBridgeService, 'sendMessage').mockImplementation((eventType, _datas, data) => events.push({ eventType, data }))
})
afterEach(() => vi.restoreAllMocks())

let serial = 0
function placeService(overrides = {}) {
  const datas = reactive({ ...structuredClone(messageConfig.setStyle), id: `service-message-${++serial}`, ...overrides })
  const wrapper = mount(MessageService, { props: { datas }, attachTo: document.body })
  const command = async (action, data) => {
    componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId: 'm-7' })
    await new Promise((resolve) => setTimeout(resolve, 0))
    return events.filter((event) => ['response', 'error'].includes(event.eventType)).map((event) => event.data)
  }
  return { datas, wrapper, command, api: () => window.OrvaneAPI.getComponent(datas.id) }
}

describe('effective message options', () => {
  const datas = { ...messageConfig.setStyle, showClose: true, customClass: 'own' }
  it.each([
    [{}, { message: '这是一条消息提示', type: 'info', duration: 3000, showClose: true, customClass: 'own' }],
    [{ message: '', type: '', duration: 0, showClose: false }, { message: '这是一条消息提示', type: 'info', duration: 0, showClose: false }],
    [{ message: 5, customClass: '', appendTo: '#app' }, { message: '5', customClass: 'own', appendTo: '#app' }],
    [{ dangerouslyUseHTMLString: true, onClose: 'x', zIndex: 9 }, { message: '这是一条消息提示' }]
  ])('from %j', (given, expected) => {
    const effective = effectiveMessageOptions(given, datas)
    expect(effective).toMatchObject(expected)
    expect(Object.keys(effective)).not.toContain('dangerouslyUseHTMLString')
    expect(Object.keys(effective)).not.toContain('zIndex')
  })
})

describe('message service', () => {
  it('renders markup only for the designer\'s default message, never for a host text', async () => {
    const { api } = placeService({ dangerouslyUseHTMLString: true, defaultMessage: '<b>默认</b>' })
    await api().show()
    await api().success('<i>host</i>', { dangerouslyUseHTMLString: true })
    expect(shown.map((handle) => [handle.options.message, handle.options.dangerouslyUseHTMLString, handle.options.type])).toEqual([
      ['<b>默认</b>', true, 'info'],
      ['<i>host</i>', false, 'success']
    ])
  })

  it('a host default message switches markup off, and markup cannot be switched on by a host', () => {
    const { datas, api } = placeService({ dangerouslyUseHTMLString: true })
    api().setDefaultConfig({ defaultMessage: '<b>x</b>', duration: 5000 })
    api().setDefaultConfig({ dangerouslyUseHTMLString: true })
    expect(datas).toMatchObject({ defaultMessage: '<b>x</b>', duration: 5000, dangerouslyUseHTMLString: false })
  })

  it('answers a show command with a plain summary after it was shown, without the handle', async () => {
    const { command } = placeService()
    const [reply] = await command('warning', { content: '注意', options: { duration: 0 } })
    expect(reply.action).toBe('warning')
    expect(reply.messageId).toBe('m-7')
    expect(reply.result.success).toBe(true)
    expect(reply.result.config).toMatchObject({ message: '注意', type: 'warning', duration: 0 })
    expect(Object.keys(reply.result)).toEqual(['success', 'config'])
    expect(() => JSON.stringify(reply)).not.toThrow()
  })

  it('reports show, close and closeAll with the identity fields, and stays silent to setDefaultConfig', async () => {
    const { datas, command } = placeService()
    await command('show', { message: 'a' })
    await command('show', { message: 'b' })
    expect(await command('setDefaultConfig', { offset: 40 })).toHaveLength(2)
    const replies = await command('closeAll')
    expect(replies.at(-1).result).toEqual({ closed: 2 })
    expect(events.filter((event) => !['response', 'error'].includes(event.eventType)).map((event) => event.eventType)).toEqual([
      'show', 'show', 'close', 'close', 'closeAll'
    ])
    expect(events.find((event) => event.eventType === 'closeAll').data).toMatchObject({
      componentId: datas.id, componentName: '消息提示服务', closedCount: 2
    })
    expect(datas.offset).toBe(40)
  })

  it('closes its messages when it is unmounted', async () => {
    const { wrapper, api } = placeService()
    await api().info('x')
    wrapper.unmount()
    await nextTick()
    expect(shown).toHaveLength(0)
    expect(events.at(-1)).toMatchObject({ eventType: 'closeAll', data: { closedCount: 1 } })
  })
})
