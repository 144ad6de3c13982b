import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { FakeWebSocket } from '../support/fakeWebSocket.js'
import {
  TransportAdapterFactory,
  WebViewTransportAdapter,
  isTransportMessage
} from '@/services/bridge/TransportAdapter.ts'

const quiet = () => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
}

describe('WebSocket transport', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    FakeWebSocket.reset()
    vi.stubGlobal('WebSocket', FakeWebSocket)
    quiet()
  })
  afterEach(() => {
    vi.useRealTimers()
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
  })

  async function connected(options = {}, port = 9100) {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port })
    const started = adapter.initialize(options)
    FakeWebSocket.last.accept()
    await started
    return adapter
  }

  it.each([
    [undefined, 'ws://127.0.0.1:8888'],
    [{}, 'ws://127.0.0.1:8888'],
    [{ port: 0 }, 'ws://127.0.0.1:8888'],
    [{ port: 9321 }, 'ws://127.0.0.1:9321']
  ])('options %j connect to %s on the loopback host', (options, url) => {
    const adapter = TransportAdapterFactory.createWebSocketAdapter(options)
    adapter.initialize().catch(() => {})
    expect(FakeWebSocket.last.url).toBe(url)
    expect(adapter.connectionUrl).toBe(url)
  })

  it('refuses a port that would name another host, without opening anything', async () => {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: '80@example.invalid' })
    await expect(adapter.initialize()).rejects.toThrow(/port/)
    expect(FakeWebSocket.instances).toHaveLength(0)
  })

  it('completes initialize when the connection opens and resets the attempt count', async () => {
    const onConnect = vi.fn()
    const adapter = await connected({ onConnect })
    expect(onConnect).toHaveBeenCalledOnce()
    expect(adapter.isConnected()).toBe(true)
    expect(adapter.reconnectAttempts).toBe(0)
  })

  it('fails initialize with "WebSocket连接失败" when the server refuses', async () => {
    const onError = vi.fn()
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: 9100 })
    const started = adapter.initialize({ onError })
    FakeWebSocket.last.refuse()
    await expect(started).rejects.toThrow('WebSocket连接失败')
    expect(onError.mock.calls[0][0].message).toBe('WebSocket连接失败')
  })

  it('gives up an attempt that hangs for 5 s with "连接超时" and closes it', async () => {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: 9100 })
    const started = adapter.initialize()
    const outcome = expect(started).rejects.toThrow('连接超时')
    vi.advanceTimersByTime(4999)
    expect(FakeWebSocket.last.readyState).toBe(FakeWebSocket.CONNECTING)
    vi.advanceTimersByTime(1)
    await outcome
    expect(FakeWebSocket.instances[0].readyState).toBe(FakeWebSocket.CLOSED)
  })

  it('reconnects 3 s after each close 5 times in a row, then every 30 s, and counts again after an open', async () => {
    const adapter = await connected()
    FakeWebSocket.last.finish(1001)
    for (let attempt = 1; attempt <= 5; attempt++) {
      expect(adapter.reconnectAttempts).toBe(attempt)
      vi.advanceTimersByTime(2999)
      expect(FakeWebSocket.instances).toHaveLength(attempt)
      vi.advanceTimersByTime(1)
      expect(FakeWebSocket.instances).toHaveLength(attempt + 1)
      FakeWebSocket.last.refuse()
      await vi.runAllTicks()
    }
    vi.advanceTimersByTime(29999)
    expect(FakeWebSocket.instances).toHaveLength(6)
    vi.advanceTimersByTime(1)
    expect(FakeWebSocket.instances).toHaveLength(7)
    FakeWebSocket.last.refuse()
    await vi.runAllTicks()

    // a send meanwhile makes one more attempt; when it opens the count starts again
    const sent = adapter.send({ type: 'Orvane_Event', eventType: 'click' })
    FakeWebSocket.last.accept()
    await sent
    expect(adapter.reconnectAttempts).toBe(0)
    FakeWebSocket.last.finish(1001)
    expect(adapter.reconnectAttempts).toBe(1)
  })

  it('makes no further connection after disconnect, even when the close arrives later', async () => {
    const onDisconnect = vi.fn()
    const adapter = await connected({ onDisconnect })
    const socket = FakeWebSocket.last
    socket.close = () => {} // the close event comes later
    await adapter.disconnect()
    socket.finish(1000)
    vi.advanceTimersByTime(60000)
    expect(FakeWebSocket.instances).toHaveLength(1)
    expect(onDisconnect).toHaveBeenCalled()
    await expect(adapter.send({ type: 'Orvane_Event' })).rejects.toThrow('WebSocket传输适配器未初始化')
  })

  it('cancels a pending reconnection on disconnect', async () => {
    const adapter = await connected()
    FakeWebSocket.last.finish(1001)
    await adapter.disconnect()
    vi.advanceTimersByTime(10000)
    expect(FakeWebSocket.instances).toHaveLength(1)
  })

  it('keeps one connection attempt under way at a time', async () => {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: 9100 })
    adapter.initialized = true
    const first = adapter.send({ type: 'Orvane_Event', eventType: 'a' })
    const second = adapter.send({ type: 'Orvane_Event', eventType: 'b' })
    expect(FakeWebSocket.instances).toHaveLength(1)
    FakeWebSocket.last.accept()
    await Promise.all([first, second])
    expect(FakeWebSocket.last.sent.map((text) => JSON.parse(text).eventType)).toEqual(['a', 'b'])
  })

  it('sends one JSON text frame per message and leaves out members without a value', async () => {
    const adapter = await connected()
    await adapter.send({ type: 'Orvane_Event', eventType: 'componentNotFound', componentId: undefined, componentName: '', data: {} })
    expect(FakeWebSocket.last.sent).toEqual(['{"type":"Orvane_Event","eventType":"componentNotFound","componentName":"","data":{}}'])
  })

  it('completes a send without sending when no connection can be made', async () => {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: 9100 })
    adapter.initialized = true
    const sent = adapter.send({ type: 'Orvane_Event' })
    FakeWebSocket.last.refuse()
    await expect(sent).resolves.toBeUndefined()
    expect(FakeWebSocket.last.sent).toEqual([])
  })

  it('passes on well-formed frames and drops the rest without closing', async () => {
    const onMessage = vi.fn()
    const adapter = await connected({ onMessage })
    const frames = [
      ['not json', false],
      ['[1,2]', false],
      ['42', false],
      ['null', false],
      ['{"action":7,"targetName":"a"}', false],
      ['{"action":"getValue","targetName":{"x":1}}', false],
      ['{"action":"getValue","targetName":"a","messageId":5,"data":"OK"}', true],
      ['{"action":"getValue","componentId":"c1","messageId":"m1"}', true]
    ]
    for (const [text] of frames) FakeWebSocket.last.push(text)
    expect(onMessage.mock.calls.map(([message]) => message)).toEqual(
      frames.filter(([, kept]) => kept).map(([text]) => JSON.parse(text))
    )
    expect(adapter.isConnected()).toBe(true)
  })
})

describe('well-formed transport messages', () => {
  it.each([
    [{}, true],
    [{ type: 'Orvane_Command', action: 'setValue', targetId: 'a', data: [1] }, true],
    [{ action: 'x', messageId: null }, true],
    [{ action: 'x', messageId: {} }, false],
    [{ type: 3 }, false],
    ['{"action":"x"}', false],
    [[], false]
  ])('%j -> %s', (value, expected) => {
    expect(isTransportMessage(value)).toBe(expected)
  })
})

describe('web-view transport', () => {
  beforeEach(quiet)
  afterEach(() => {
    delete window.chrome
    delete window.miniBridge
    vi.restoreAllMocks()
  })

  const raise = (detail) => window.dispatchEvent(new CustomEvent('orvane:component-message', { detail }))

  it('delivers a window event whose detail is an object or its JSON text, and warns on bad text', async () => {
    const onMessage = vi.fn()
    const adapter = new WebViewTransportAdapter()
    await adapter.initialize({ onMessage })
    const command = { action: 'getValue', targetName: 'a', messageId: 'm' }
    raise(command)
    raise(JSON.stringify(command))
    raise('{broken')
    expect(onMessage.mock.calls).toEqual([[command], [command]])
    expect(console.warn).toHaveBeenCalledWith('[WebViewTransport] 消息解析失败:', expect.any(SyntaxError))
    await adapter.disconnect()
  })

  it('receives from a Miniblink host but never counts as connected there', async () => {
    let hostCallback
    window.miniBridge = { on: vi.fn((name, callback) => { hostCallback = name === 'componentMessage' && callback }) }
    const onMessage = vi.fn()
    const adapter = new WebViewTransportAdapter()
    await adapter.initialize({ onMessage })
    hostCallback('{"action":"clear","targetId":"x"}')
    hostCallback({ action: 'clear', targetId: 'x' })
    expect(onMessage.mock.calls).toEqual([[{ action: 'clear', targetId: 'x' }], [{ action: 'clear', targetId: 'x' }]])
    expect(adapter.isConnected()).toBe(false)
    await adapter.send({ type: 'Orvane_Event' })
    expect(console.warn).toHaveBeenCalledWith('[WebViewTransport] WebView环境不可用')
    await adapter.disconnect()
  })

  it('posts the message object under a WebView2 host and reports a throwing post', async () => {
    const postMessage = vi.fn()
    window.chrome = { webview: { postMessage } }
    const onError = vi.fn()
    const adapter = new WebViewTransportAdapter()
    await expect(adapter.send({ type: 'Orvane_Event' })).rejects.toThrow('WebView传输适配器未初始化')
    await adapter.initialize({ onError })
    expect(adapter.isConnected()).toBe(true)
    const message = { type: 'Orvane_Event', eventType: 'click', data: {} }
    await adapter.send(message)
    expect(postMessage).toHaveBeenCalledWith(message)
    const failure = new Error('gone')
    postMessage.mockImplementation(() => { throw failure })
    await expect(adapter.send(message)).rejects.toBe(failure)
    expect(onError).toHaveBeenCalledWith(failure)
    await adapter.disconnect()
    expect(adapter.isConnected()).toBe(false)
  })
})
