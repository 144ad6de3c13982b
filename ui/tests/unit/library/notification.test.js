import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { reactive } from 'vue'
import { mount } from '@vue/test-utils'
import componentBridgeService from '@/services/bridge/ComponentBridgeService'

const notices = vi.hoisted(() => ({ opened: [], closedAll: 0, failNext: false }))
vi.mock('element-plus', async (original) => {
  const actual = await original()
  const ElNotification = (options) => {
    if (notices.failNext) throw new Error('boom')
    notices.opened.push(options)
    return { close: () => {} }
  }
  ElNotification.closeAll = () => { notices.closedAll += 1 }
  return { ...actual, ElNotification }
})

const { default: NotificationService, notificationOptions } = await import('@/components/library/service/notification/index.vue')
const { default: config } = await import('@/components/library/service/notification/config.js')

let events
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  events = []
  Object.assign(notices, { opened: [], closedAll: 0, failNext: false })
  vi.spyOn(componentBridgeService, 'sendMessage').mockImplementation((eventType, _datas, data) => events.push({ eventType, data }))
})
afterEach(() => vi.restoreAllMocks())

let serial = 0
function placeService() {
  const datas = reactive({ ...structuredClone(config.setStyle), id: `service-notification-${++serial}` })
  const wrapper = mount(NotificationService, { props: { datas } })
  const command = async (action, data) => {
    componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId: 'm-5' })
    await new Promise((resolve) => setTimeout(resolve, 0))
    return events.map((event) => event.data)
  }
  return { datas, wrapper, command, api: () => window.OrvaneAPI.getComponent(datas.id) }
}

describe('notification options', () => {
  it.each([
    [{}, { title: '通知', type: 'info', position: 'top-right', duration: 4500, offset: 0, zIndex: 2000 }],
    [{ position: 'bottom-left', duration: 0 }, { position: 'bottom-left', duration: 0 }],
    [{ zIndex: 0, offset: 0 }, { zIndex: 2000, offset: 0 }],
    [{ zIndex: 3000, title: '' }, { zIndex: 3000, title: '通知' }]
  ])('from %j', (given, expected) => {
    expect(notificationOptions(given, config.setStyle)).toMatchObject(expected)
  })

  it('passes neither markup nor unknown keys on', () => {
    const options = notificationOptions({ dangerouslyUseHTMLString: true, appendTo: '#x', onClick: 'x' }, config.setStyle)
    expect(Object.keys(options).sort()).toEqual(
      ['customClass', 'duration', 'message', 'offset', 'position', 'showClose', 'title', 'type', 'zIndex']
    )
  })
})

describe('notification service', () => {
  it('answers a command with a plain summary, not with the handle', async () => {
    const { command } = placeService()
    const [reply] = await command('success', { title: '操作成功', content: '<b>数据已保存成功！</b>' })
    expect(reply.result).toEqual({ success: true, config: expect.objectContaining({ type: 'success', message: '<b>数据已保存成功！</b>' }) })
    expect(notices.opened[0]).not.toHaveProperty('dangerouslyUseHTMLString')
    expect(JSON.parse(JSON.stringify(reply.result))).toEqual(reply.result)
  })

  it('ignores a primary command and stays silent to closeAll; a failing open gives null', async () => {
    const { command, api } = placeService()
    expect(await command('primary', { title: 'x' })).toEqual([])
    expect(await command('closeAll')).toEqual([])
    expect(notices.closedAll).toBe(1)
    notices.failNext = true
    expect(api().primary('t', 'm')).toBeNull()
    expect((await command('info', {})).at(-1).result.success).toBe(false)
  })

  it('closes every notification when it is unmounted', () => {
    const { wrapper } = placeService()
    wrapper.unmount()
    expect(notices.closedAll).toBe(1)
  })
})
