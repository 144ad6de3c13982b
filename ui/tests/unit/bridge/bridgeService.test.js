import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { FakeWebSocket } from '../support/fakeWebSocket.js'
import componentBridgeService, { ComponentBridgeService, TAKEN_DOWN_KEPT } from '@/services/bridge/ComponentBridgeService'

const quiet = () => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
}

const fakeTransport = (connected) => ({ isConnected: () => connected, send: vi.fn(async () => {}) })

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

// A service whose own start-up has run, with recording transports in place of the page's.
async function serviceWithTransports(table) {
  const service = new ComponentBridgeService()
  await flush()
  service.transports = new Map(Object.entries(table))
  return service
}

beforeEach(quiet)
afterEach(() => vi.restoreAllMocks())

describe('the dispatcher', () => {
  let service, byId, byName, host
  beforeEach(async () => {
    host = fakeTransport(true)
    service = await serviceWithTransports({ webview: host })
    byId = vi.fn()
    byName = vi.fn()
    service.registerComponentCallback('input-1', byId, '')
    service.registerComponentCallback('other', byName, 'login')
  })

  it.each([
    ['a registered id before a registered name', { targetId: 'input-1', targetName: 'login' }, 'id'],
    ['an unregistered id, then the name', { targetId: 'missing', targetName: 'login' }, 'name'],
    ['componentId in place of targetId', { componentId: 'input-1' }, 'id'],
    ['componentName in place of targetName', { componentName: 'login' }, 'name']
  ])('selects %s', (_, target, expected) => {
    service._handleTransportMessage('webview', { action: 'getValue', ...target })
    expect((expected === 'id' ? byId : byName)).toHaveBeenCalledOnce()
    expect((expected === 'id' ? byName : byId)).not.toHaveBeenCalled()
  })

  it('hands data over untouched, a JSON text included', () => {
    service._handleTransportMessage('websocket', { targetId: 'input-1', action: 'setValue', data: '{"a":1}' })
    service._handleTransportMessage('websocket', { targetId: 'input-1', action: 'setValue', data: 'OK' })
    expect(byId.mock.calls.map(([message]) => message.data)).toEqual(['{"a":1}', 'OK'])
  })

  it('fills in a missing type and timestamp and keeps the members the host sent', () => {
    const before = Date.now()
    service._handleTransportMessage('webview', { targetId: 'input-1', componentId: 'other', action: 'clear' })
    const [message] = byId.mock.calls[0]
    expect(message).toMatchObject({ type: 'componentMessage', targetId: 'input-1', componentId: 'other', action: 'clear' })
    expect(message.timestamp).toBeGreaterThanOrEqual(before)
  })

  it.each([
    [{ targetId: 'nobody', targetName: 'nothing' }, 'nobody'],
    [{ targetName: 'nothing' }, 'nothing'],
    [{}, '未知'],
    [{ targetName: '__proto__' }, '__proto__'],
    [{ targetId: 'toString' }, 'toString']
  ])('answers %j with one componentNotFound naming %s', async (target, identifier) => {
    service._handleTransportMessage('webview', { action: 'getValue', ...target })
    await flush()
    expect(host.send).toHaveBeenCalledOnce()
    const [event] = host.send.mock.calls[0]
    expect(Object.keys(event)).toEqual(['type', 'eventType', 'componentId', 'componentType', 'componentName', 'timestamp', 'data'])
    expect(event).toMatchObject({
      type: 'Orvane_Event',
      eventType: 'componentNotFound',
      componentId: undefined,
      componentType: 'component',
      componentName: '',
      data: {
        message: `没有找到标识符为 ${identifier} 的组件处理程序`,
        searchedId: target.targetId,
        searchedName: target.targetName
      }
    })
  })

  it.each([
    ['a text', 'm-1'],
    ['a number', 7],
    ['none', undefined]
  ])('gives componentNotFound the messageId of the command: %s', async (_, messageId) => {
    service._handleTransportMessage('websocket', { action: 'getValue', targetName: 'nothing', messageId })
    await flush()
    const [{ data }] = host.send.mock.calls[0]
    expect(Object.hasOwn(data, 'messageId')).toBe(messageId !== undefined)
    expect(data.messageId).toBe(messageId)
  })

  // A reply a component sends while its command runs answers that command, so
  // it carries the messageId back; its own events, others' and later ones do not.
  it('puts the messageId of the running command into the replies of its component only', async () => {
    const tabs = { id: 'tabs-1', type: 'tabs', componentName: 'tabs' }
    const other = { id: 'other-1', componentName: 'other' }
    let later
    service.initComponentBridge(document.createElement('div'), tabs, {
      onMessage: (message) => {
        service.sendMessage('getActiveTabResponse', tabs, { activeTab: 'a' })
        service.sendMessage('focus', tabs, {})
        service.sendMessage('click', other, {})
        service.sendMessage('response', tabs, { result: 1, messageId: 'own' })
        later = () => service.sendMessage('change', tabs, { value: message.data })
      }
    })
    for (const target of [{ targetId: 'tabs-1' }, { targetName: 'tabs' }]) {
      host.send.mockClear()
      service._handleTransportMessage('websocket', { action: 'getActiveTab', messageId: 'q-9', ...target })
      later()
      await flush()
      expect(host.send.mock.calls.map(([event]) => [event.eventType, event.data.messageId])).toEqual([
        ['getActiveTabResponse', 'q-9'], ['focus', undefined], ['click', undefined], ['response', 'own'], ['change', undefined]
      ])
    }
  })

  // One message works on both channels, so a malformed one fails alike on both.
  it('answers frames of the web-view channel that are no message with the error the socket gives', async () => {
    const frames = [
      ['hello', /^无效的消息 \(webview\): 消息不是有效的JSON: /, undefined],
      [[1, 2], '消息必须是JSON对象，收到的是数组', undefined],
      ['[1,2]', '消息必须是JSON对象，收到的是数组', undefined],
      [{ action: 'getValue', targetId: 5, messageId: 'm-5' }, 'targetId 必须是文本，收到的是数字', 'm-5'],
      ['{"action":"getValue","targetName":{"a":1},"messageId":6}', 'targetName 必须是文本，收到的是对象', 6]
    ]
    for (const [detail] of frames) window.dispatchEvent(new CustomEvent('orvane:component-message', { detail }))
    await flush()
    const events = host.send.mock.calls.map(([event]) => event)
    expect(events).toHaveLength(frames.length)
    events.forEach((event, i) => {
      const [, problem, messageId] = frames[i]
      expect(event).toMatchObject({ eventType: 'error', componentName: '' })
      expect(event.data.error).toMatch(typeof problem === 'string' ? `无效的消息 (webview): ${problem}` : problem)
      expect(event.data.messageId).toBe(messageId)
    })
    expect(byId).not.toHaveBeenCalled()
  })

  it('drops commands that arrive before any component registered, without a reply', async () => {
    const fresh = await serviceWithTransports({ webview: host })
    fresh._handleTransportMessage('webview', { targetId: 'x', action: 'getValue' })
    await flush()
    expect(host.send).not.toHaveBeenCalled()
    expect(console.warn).toHaveBeenCalledWith('[ComponentBridge] 没有注册消息处理器，消息将被丢弃')
  })

  it('catches a throwing callback and sends nothing', async () => {
    service.registerComponentCallback('thrower', () => { throw new Error('boom') })
    service._handleTransportMessage('webview', { targetId: 'thrower', action: 'x' })
    await flush()
    expect(host.send).not.toHaveBeenCalled()
    expect(console.error).toHaveBeenCalledWith('处理消息失败:', expect.any(Error))
  })

  it('moves a shared name to the later component and drops it when the earlier one unregisters', () => {
    const later = vi.fn()
    service.registerComponentCallback('second', later, 'login')
    service._handleTransportMessage('webview', { targetName: 'login', action: 'x' })
    expect(later).toHaveBeenCalledOnce()
    expect(byName).not.toHaveBeenCalled()
  })

  // Two windows with the preset title bar name: whichever goes first, a
  // command by the name reaches the one still there, and nobody once both are gone.
  it.each([
    ['the earlier holder goes', 'earlier', 'later'],
    ['the later holder goes', 'later', 'earlier']
  ])('keeps a shared name with the live holder when %s', async (_, leaving, staying) => {
    const holders = { earlier: { callback: vi.fn() }, later: { callback: vi.fn() } }
    for (const [id, holder] of Object.entries(holders)) holder.unregister = service.registerComponentCallback(id, holder.callback, '标题栏')
    const byTitle = { targetName: '标题栏', action: 'getValue', messageId: 'm-t' }
    holders[leaving].unregister()
    service._handleTransportMessage('webview', byTitle)
    expect(holders[staying].callback).toHaveBeenCalledOnce()
    expect(holders[leaving].callback).not.toHaveBeenCalled()
    expect(service.getRegisteredComponents()).toEqual({ byId: ['input-1', 'other', staying], byName: ['login', '标题栏'], total: 5 })
    holders[staying].unregister()
    service._handleTransportMessage('webview', byTitle)
    await flush()
    const [notFound] = host.send.mock.calls.at(-1)
    expect(notFound).toMatchObject({ eventType: 'componentNotFound', data: { searchedName: '标题栏', messageId: 'm-t' } })
    expect(holders[staying].callback).toHaveBeenCalledOnce()
    expect(service.getRegisteredComponents().byName).toEqual(['login'])
  })

  it('leaves the id and the name to a component that took the id over before the earlier one unregistered', () => {
    const unregister = service.registerComponentCallback('c', vi.fn(), 'shared')
    const successor = vi.fn()
    service.registerComponentCallback('c', successor, 'shared')
    unregister()
    service._handleTransportMessage('webview', { targetName: 'shared', action: 'x' })
    service._handleTransportMessage('webview', { targetId: 'c', action: 'x' })
    expect(successor).toHaveBeenCalledTimes(2)
  })
})

describe('the debugging switch', () => {
  afterEach(() => window.OrvaneAPI.setDebugLogging(false))

  // Per-message lines only when a developer asks; a fault is always told.
  it('keeps per-message lines out of the console until turned on, and fault lines in', async () => {
    const service = await serviceWithTransports({ websocket: fakeTransport(true) })
    service.initComponentBridge(document.createElement('div'), { id: 'c1' }, { onMessage: (message) => service.sendMessage('response', { id: 'c1' }, { result: message.data }) })
    const lines = () => console.log.mock.calls.map(([first]) => first)
    const traffic = async () => {
      console.log.mockClear()
      console.warn.mockClear()
      service._handleTransportMessage('websocket', { targetId: 'c1', action: 'getValue', data: 1 })
      service._handleTransportMessage('websocket', { targetId: 'nobody', action: 'getValue' })
      await flush()
    }
    expect(window.OrvaneAPI.isDebugLogging()).toBe(false)
    await traffic()
    expect(lines()).toEqual([])
    expect(console.warn).toHaveBeenCalledWith('没有找到标识符为 nobody 的组件处理程序')
    expect(window.OrvaneAPI.setDebugLogging(true)).toBe(true)
    await traffic()
    expect(lines()).toEqual(expect.arrayContaining(['接收到的消息:', '通过ID: c1找到组件处理程序', '[ComponentBridge] 通过 websocket 发送消息']))
    expect(console.warn).toHaveBeenCalledWith('没有找到标识符为 nobody 的组件处理程序')
  })
})

describe('initComponentBridge', () => {
  it.each([
    [{ id: 'a', datas: { id: 'inner', componentName: 'inside' }, componentName: 'outside' }, 'a', 'inside'],
    [{ datas: { id: 'inner' }, componentName: 'outside', name: 'unused' }, 'inner', 'outside'],
    [{ name: 'unused' }, /^component-\d+$/, '']
  ])('takes the id and name of %j', async (componentData, id, name) => {
    const service = await serviceWithTransports({})
    const element = document.createElement('div')
    const onMessage = vi.fn()
    const { cleanup } = service.initComponentBridge(element, componentData, { onMessage })
    const { byId, byName } = service.getRegisteredComponents()
    expect(byId).toHaveLength(1)
    expect(byId[0]).toMatch(id)
    expect(byName).toEqual(name ? [name] : [])
    service._handleTransportMessage('webview', { targetId: byId[0], action: 'x' })
    expect(onMessage).toHaveBeenCalledWith(expect.objectContaining({ action: 'x' }), element)
    cleanup()
    expect(service.getRegisteredComponents().total).toBe(0)
  })

  it('moves a callback name with updateComponentName and warns for an unknown id', async () => {
    const service = await serviceWithTransports({})
    service.registerComponentCallback('id-1', vi.fn(), 'old')
    service.updateComponentName('id-1', 'new', 'old')
    expect(service.getRegisteredComponents().byName).toEqual(['new'])
    service.updateComponentName('nobody', 'x')
    expect(console.warn).toHaveBeenCalledWith('[ComponentBridge] 没有找到ID为 nobody 的组件回调')
  })
})

describe('broadcast', () => {
  it('sends an event only on connected transports, in table order', async () => {
    const webview = fakeTransport(true)
    const websocket = fakeTransport(false)
    const service = await serviceWithTransports({ webview, websocket })
    const data = { value: 1 }
    service.sendMessage('change', { id: 'c1', type: 'input', componentName: 'name' }, data)
    await flush()
    expect(websocket.send).not.toHaveBeenCalled()
    const [event] = webview.send.mock.calls[0]
    expect(event).toMatchObject({ type: 'Orvane_Event', eventType: 'change', componentId: 'c1', componentType: 'input', componentName: 'name', data })
    expect(event.data).not.toBe(data)
  })

  it('goes on with the other transports when one send fails', async () => {
    const failing = { isConnected: () => true, send: vi.fn(async () => { throw new Error('down') }) }
    const working = fakeTransport(true)
    const service = await serviceWithTransports({ webview: failing, websocket: working })
    service.sendMessage('click', { id: 'b' })
    await flush()
    expect(working.send).toHaveBeenCalledOnce()
  })

  it('writes only a console line when no transport is connected', async () => {
    const service = await serviceWithTransports({})
    service.sendMessage('click', { id: 'b' })
    await flush()
    expect(console.log).toHaveBeenCalledWith('[ComponentBridge] 没有可用的传输通道')
  })

  it('turns sendMessageToComponent into a window command that reaches a component by name only', async () => {
    const callback = vi.fn()
    componentBridgeService.registerComponentCallback('id-7', callback, 'named')
    componentBridgeService.sendMessageToComponent('named', 'setText', 'hi')
    componentBridgeService.sendMessageToComponent('id-7', 'setText', 'hi')
    expect(callback).toHaveBeenCalledOnce()
    expect(callback.mock.calls[0][0]).toMatchObject({ type: 'Orvane_Command', action: 'setText', targetName: 'named', data: 'hi' })
  })
})

describe('the WebSocket switch', () => {
  let service
  beforeEach(async () => {
    service = await serviceWithTransports({})
    vi.useFakeTimers()
    FakeWebSocket.reset()
    vi.stubGlobal('WebSocket', FakeWebSocket)
  })
  afterEach(() => {
    vi.useRealTimers()
    vi.unstubAllGlobals()
  })

  it('enables, reports a running transport whatever port is asked, and disables', async () => {
    const enabling = service.enableWebSocketTransport(9400)
    FakeWebSocket.last.accept()
    expect(await enabling).toEqual({
      success: true,
      message: 'WebSocket传输已成功启用，端口: 9400',
      alreadyRunning: false,
      port: 9400,
      connected: true,
      connectionUrl: 'ws://127.0.0.1:9400'
    })
    expect(service.getTransportStatus()).toEqual({ websocket: true })
    // the switch points the host API's transport members at the enabling service
    expect(window.OrvaneAPI.getTransportStatus()).toEqual({ websocket: true })
    expect(window.OrvaneAPI.getAvailableTransports()).toEqual(['websocket'])
    expect(await service.enableWebSocketTransport(9999)).toEqual({
      success: true,
      message: 'WebSocket传输已经在运行 (端口: 9400, 状态: 已连接)',
      alreadyRunning: true,
      port: 9400,
      connected: true,
      connectionUrl: 'ws://127.0.0.1:9400'
    })
    expect(await service.disableWebSocketTransport()).toEqual({ success: true, message: 'WebSocket传输已成功禁用', wasRunning: true })
    expect(service.getTransportStatus()).toEqual({})
    expect(await service.disableWebSocketTransport()).toEqual({ success: true, message: 'WebSocket传输未运行，无需禁用', wasRunning: false })
  })

  it('waits for a host that has not started, on the reconnect schedule, until disabled', async () => {
    const enabling = service.enableWebSocketTransport(9401)
    FakeWebSocket.last.refuse()
    expect(await enabling).toEqual({
      success: true,
      message: 'WebSocket传输已启用，正在等待宿主连接 (端口: 9401)',
      alreadyRunning: false,
      port: 9401,
      connected: false,
      waitingForHost: true,
      connectionUrl: 'ws://127.0.0.1:9401'
    })
    expect(service.getTransportStatus()).toEqual({ websocket: false })
    const adapter = service.transports.get('websocket')
    // the quick attempts, then the slow ones, each refused
    for (let attempt = 2; attempt <= 8; attempt++) {
      await vi.advanceTimersByTimeAsync(attempt <= 6 ? adapter.reconnectDelayMs : adapter.slowReconnectDelayMs)
      expect(FakeWebSocket.instances).toHaveLength(attempt)
      FakeWebSocket.last.refuse()
    }
    expect((await service.enableWebSocketTransport(9401)).message).toBe('WebSocket传输已经在运行 (端口: 9401, 状态: 等待宿主)')
    await vi.advanceTimersByTimeAsync(adapter.slowReconnectDelayMs)
    FakeWebSocket.last.accept()
    expect(service.getTransportStatus()).toEqual({ websocket: true })
    FakeWebSocket.last.finish(1006)
    await service.disableWebSocketTransport()
    await vi.advanceTimersByTimeAsync(600000)
    expect(FakeWebSocket.instances).toHaveLength(9)
    expect(service.transports.has('websocket')).toBe(false)
  })

  // 20 button clicks while the host is away make no socket of their own, and
  // the first event after the schedule finds the host goes out.
  it('opens no connection for the events sent while it waits for the host', async () => {
    const enabling = service.enableWebSocketTransport(9403)
    FakeWebSocket.last.refuse()
    await enabling
    const button = { id: 'ov-button-1', type: 'ov-button', componentName: '按钮' }
    for (let i = 0; i < 20; i++) service.sendMessage('click', button, { n: i })
    await vi.advanceTimersByTimeAsync(0)
    expect(FakeWebSocket.instances).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(service.transports.get('websocket').reconnectDelayMs)
    expect(FakeWebSocket.instances).toHaveLength(2)
    FakeWebSocket.last.accept()
    service.sendMessage('click', button, { n: 20 })
    await vi.advanceTimersByTimeAsync(0)
    expect(FakeWebSocket.last.sent.map((text) => JSON.parse(text).data.n)).toEqual([20])
    await service.disableWebSocketTransport()
  })

  it('says a binary frame is not taken, whatever its content', async () => {
    const enabling = service.enableWebSocketTransport(9404)
    const socket = FakeWebSocket.last
    socket.accept()
    await enabling
    socket.push(new Blob(['{"action":"getValue","targetName":"a"}']))
    socket.push(new ArrayBuffer(4))
    await vi.runOnlyPendingTimersAsync()
    expect(socket.sent.map((text) => JSON.parse(text).data.error)).toEqual(Array(2).fill('无效的消息 (websocket): 不接受二进制帧，消息必须是JSON文本'))
    await service.disableWebSocketTransport()
  })

  it('answers an enable for a port no socket can open with the error and leaves nothing trying', async () => {
    expect(await service.enableWebSocketTransport('99999')).toEqual({
      success: false,
      message: '启用WebSocket传输失败: invalid WebSocket port: 99999',
      error: 'invalid WebSocket port: 99999'
    })
    vi.advanceTimersByTime(600000)
    expect(FakeWebSocket.instances).toHaveLength(0)
    expect(service.transports.has('websocket')).toBe(false)
  })

  // A host's mistakes in the frame itself come back as an "error" event.
  it('answers frames that are no message with an error saying what was wrong', async () => {
    const enabling = service.enableWebSocketTransport(9402)
    const socket = FakeWebSocket.last
    socket.accept()
    await enabling
    const frames = [
      ['[1,2,3]', '消息必须是JSON对象，收到的是数组', undefined],
      ['42', '消息必须是JSON对象，收到的是数字', undefined],
      ['"hello"', '消息必须是JSON对象，收到的是文本', undefined],
      ['hello', /^无效的消息 \(websocket\): 消息不是有效的JSON: /, undefined],
      ['{"action":"getValue","targetId":5,"messageId":"m-5"}', 'targetId 必须是文本，收到的是数字', 'm-5'],
      ['{"action":"getValue","targetId":["a"],"messageId":6}', 'targetId 必须是文本，收到的是数组', 6],
      ['{"action":"getValue","targetName":"a","messageId":{"n":1}}', 'messageId 必须是文本或数字，收到的是对象', undefined]
    ]
    for (const [frame] of frames) socket.push(frame)
    await vi.runOnlyPendingTimersAsync()
    const events = socket.sent.map((text) => JSON.parse(text))
    expect(events).toHaveLength(frames.length)
    events.forEach((event, i) => {
      const [, problem, messageId] = frames[i]
      expect(event).toMatchObject({ type: 'Orvane_Event', eventType: 'error', componentType: '', componentName: '' })
      expect(event.data.error).toMatch(typeof problem === 'string' ? `无效的消息 (websocket): ${problem}` : problem)
      expect(event.data.messageId).toBe(messageId)
    })
    expect(events[4].data.action).toBe('getValue')
  })

  it('connects to port 8888 when asked for port 0', async () => {
    const enabling = service.enableWebSocketTransport(0)
    FakeWebSocket.last.accept()
    expect((await enabling).connectionUrl).toBe('ws://127.0.0.1:8888')
  })
})

describe('the host API', () => {
  let service
  beforeEach(async () => {
    service = await serviceWithTransports({})
  })

  it('is published once with its members and version', () => {
    expect(Object.keys(window.OrvaneAPI)).toEqual([
      'getComponent', 'getComponentValue', 'setComponentValue', 'callComponentMethod', 'getRegisteredComponents',
      'hasComponent', 'getComponentInfo', 'getComponentProperty', 'getComponentAllProperties', 'sendMessageToComponent',
      'sendMessageToIframeComponent', 'getIframeComponents', '_register', 'enableWebSocket', 'disableWebSocket',
      'getTransportStatus', 'getAvailableTransports', 'setDebugLogging', 'isDebugLogging', 'version', 'initialized', 'features'
    ])
    expect(window.OrvaneAPI.version).toBe('2.0.0')
  })

  it('finds by name before id and moves a re-registered name', () => {
    const first = { getValue: () => 'first' }
    const second = { getValue: () => 'second' }
    service.registerComponentAPI('shared', 'one', first)
    service.registerComponentAPI('two-id', 'shared', second)
    expect(service.getComponent('shared')).toBe(second)
    service.registerComponentAPI('shared', 'renamed', first)
    expect(service.getComponent('one')).toBeNull()
    expect(service.getComponent('renamed')).toBe(first)
    expect(service.getComponentInfo('two-id')).toEqual({
      id: 'two-id', name: 'shared', foundBy: 'id', hasValue: true, hasSetValue: false, availableMethods: ['getValue']
    })
  })

  it('counts only named components in totalComponents', () => {
    service.registerComponentAPI('a', '', {})
    service.registerComponentAPI('b', 'bee', {})
    expect(service.getGlobalRegisteredComponents()).toMatchObject({ totalByName: 1, totalById: 2, totalComponents: 1, totalIframes: 0 })
    expect(service.getComponentInfo('a')).toMatchObject({ name: '', foundBy: 'id' })
  })

  it.each([
    ['style.color', 'red'],
    ['style.missing', null],
    ['nothing.deeper', null],
    ['text', 'hello'],
    ['__proto__', null],
    ['style.constructor', null]
  ])('reads the property path %s', (path, expected) => {
    service.registerComponentAPI('p', 'p', { datas: { text: 'hello', style: { color: 'red' } } })
    expect(service.getComponentProperty('p', path)).toBe(expected)
  })

  it('never reaches Object.prototype through a host-supplied method name', () => {
    service.registerComponentAPI('m', 'm', { run: (x) => x * 2 })
    expect(service.callComponentMethod('m', 'run', 4)).toBe(8)
    for (const name of ['toString', 'constructor', '__proto__', 'hasOwnProperty']) {
      expect(service.callComponentMethod('m', name)).toBeNull()
    }
    expect(service.getComponent('__proto__')).toBeNull()
    expect(service.hasComponent('constructor')).toBe(false)
  })

  it('answers setComponentValue true even when setValue only warns, and false when it throws', () => {
    service.registerComponentAPI('s', 's', { setValue: () => console.warn('not now') })
    service.registerComponentAPI('t', 't', { setValue: () => { throw new Error('no') } })
    expect(service.setComponentValue('s', 1)).toBe(true)
    expect(service.setComponentValue('t', 1)).toBe(false)
    expect(service.setComponentValue('nobody', 1)).toBe(false)
  })

  // A long session places and removes components all along: the records they
  // leave must not pile up, while the latest stay known by id and a live
  // component that took over an old record's id is never forgotten with it.
  it('keeps the records of the latest components taken down only, and every live one', () => {
    const placeAndRemove = (id) => {
      const api = { getValue: () => id }
      service.registerComponentAPI(id, `名称-${id}`, api)
      service.releaseComponentAPI(id, api, Object.freeze({ id, name: `名称-${id}`, unmounted: true }))
    }
    const back = { getValue: () => 'back' }
    placeAndRemove('returns')
    service.registerComponentAPI('returns', '回来', back)
    const removals = 2000
    for (let i = 0; i < removals; i++) placeAndRemove(`text-${i}`)
    const { totalById, byId } = service.getGlobalRegisteredComponents()
    expect(totalById).toBe(TAKEN_DOWN_KEPT + 1)
    expect(byId).toContain('returns')
    expect(service.getComponent('returns')).toBe(back)
    expect(service.getComponent('回来')).toBe(back)
    expect(service.getComponent(`text-${removals - 1}`)).toMatchObject({ id: `text-${removals - 1}`, unmounted: true })
    expect(service.getComponent(`text-${removals - TAKEN_DOWN_KEPT}`)).toMatchObject({ unmounted: true })
    expect(service.getComponent(`text-${removals - TAKEN_DOWN_KEPT - 1}`)).toBeNull()
    expect(service._takenDown.size).toBe(TAKEN_DOWN_KEPT)
  })

  it('answers false for an embedded page that does not exist', async () => {
    expect(await service.sendMessageToIframeComponent(3, 'x', 'getValue')).toBe(false)
    expect(console.error).toHaveBeenCalledWith('[ComponentBridge] 找不到iframe 3')
  })
})

describe('embedded pages', () => {
  let service, frames
  // An element of class page-iframe whose window is the given object (or a getter that throws).
  const frame = (contentWindow) => {
    const element = document.createElement('div')
    element.className = 'page-iframe'
    element.src = 'page.html'
    Object.defineProperty(element, 'contentWindow', typeof contentWindow === 'function' ? { get: contentWindow } : { value: contentWindow })
    document.body.appendChild(element)
    frames.push(element)
    return element
  }
  const embeddedAPI = (components) => ({
    getComponent: (id) => components[id] ?? null,
    hasComponent: (id) => Object.hasOwn(components, id),
    getComponentValue: (id) => components[id].getValue(),
    setComponentValue: (id, value) => (components[id].setValue(value), true),
    getRegisteredComponents: () => ({ byName: Object.keys(components), byId: [], totalByName: Object.keys(components).length, totalById: 0 })
  })

  beforeEach(async () => {
    service = await serviceWithTransports({})
    frames = []
  })
  afterEach(() => frames.forEach((element) => element.remove()))

  it('finds a component only an embedded page holds, past a page that cannot be reached', () => {
    let stored = 'inner'
    const inner = { getValue: () => stored, setValue: (value) => { stored = value } }
    frame(() => { throw new Error('cross-origin') })
    frame({ OrvaneAPI: embeddedAPI({ deep: inner }) })
    expect(service.getComponent('deep')).toBe(inner)
    expect(service.hasComponent('deep')).toBe(true)
    expect(service.getComponentValue('deep')).toBe('inner')
    expect(service.setComponentValue('deep', 'set')).toBe(true)
    expect(stored).toBe('set')
    expect(service.callComponentMethod('deep', 'getValue')).toBeNull()
    expect(service.getComponentInfo('deep')).toBeNull()
    expect(console.warn).toHaveBeenCalledWith('[ComponentBridge] 无法访问iframe 0:', expect.any(Error))
    expect(service.getGlobalRegisteredComponents()).toMatchObject({
      totalIframes: 1,
      totalComponents: 1,
      iframes: [{ iframeIndex: 1, iframeSrc: 'page.html', byName: ['deep'], byId: [], totalByName: 1, totalById: 0 }]
    })
  })

  // A window shown in this page, then embedded in the next one: what it left
  // under its ids here must not hide it there.
  it('looks past the record of a component taken down here to a live one with its id in an embedded page', () => {
    const gone = {}
    service.registerComponentAPI('bar-1', '标题栏', gone)
    const record = Object.freeze({ id: 'bar-1', name: '标题栏', unmounted: true })
    service.releaseComponentAPI('bar-1', gone, record)
    expect(service.getComponent('bar-1')).toBe(record)
    expect(service.hasComponent('bar-1')).toBe(false)
    let stored = 'embedded'
    const live = { getValue: () => stored, setValue: (value) => { stored = value } }
    frame({ OrvaneAPI: embeddedAPI({ 'bar-1': live }) })
    expect(service.getComponent('bar-1')).toBe(live)
    expect(service.hasComponent('bar-1')).toBe(true)
    expect(service.getComponentValue('bar-1')).toBe('embedded')
    expect(service.setComponentValue('bar-1', 'set')).toBe(true)
    expect(stored).toBe('set')
    expect(service.getComponent('标题栏')).toBeNull()
  })

  it('reads and sets through prefixed identifiers and refuses malformed ones', async () => {
    let stored = 1
    frame({ OrvaneAPI: embeddedAPI({ n: { getValue: () => stored, setValue: (value) => { stored = value } } }) })
    expect(await service.getIframeComponentValue('iframe_0_n')).toBe(1)
    expect(await service.setIframeComponentValue('iframe_0_n', 7)).toBe(true)
    expect(stored).toBe(7)
    expect(await service.getIframeComponentValue('frame_0_n')).toBeNull()
    expect(await service.setIframeComponentValue('iframe_4_n', 1)).toBe(false)
    expect(console.error).toHaveBeenCalledWith('[ComponentBridge] 找不到iframe 4')
  })

  it('relays a command into an embedded page by its API, else as a posted command', async () => {
    const sendMessageToComponent = vi.fn()
    const postMessage = vi.fn()
    frame({ OrvaneAPI: { sendMessageToComponent } })
    frame({ OrvaneAPI: {}, postMessage })
    frame({})
    expect(await service.sendMessageToIframeComponent(0, 'a', 'setText', 'x')).toBe(true)
    expect(sendMessageToComponent).toHaveBeenCalledWith('a', 'setText', 'x')
    expect(await service.sendMessageToIframeComponent(1, 'b', 'clear')).toBe(true)
    expect(postMessage).toHaveBeenCalledWith(
      { type: 'Orvane_Command', action: 'clear', targetName: 'b', targetId: 'b', data: undefined, fromParent: true }, '*'
    )
    expect(await service.sendMessageToIframeComponent(2, 'c', 'clear')).toBe(false)
    expect(console.error).toHaveBeenCalledWith('[ComponentBridge] iframe 2 的OrvaneAPI不可用')
  })
})
