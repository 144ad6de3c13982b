// The bridge service's transports: the web view, on for the life of the page,
// and the WebSocket to a host's server, switched on and off by the host API.
// Installed on the bridge service.
import {
  TransportAdapterFactory,
  loopbackWebSocketUrl,
  resolvePort,
  DEFAULT_WEBSOCKET_PORT
} from './TransportAdapter.ts'
import { BRIDGE_TAG as TAG } from './bridgeTrace.js'

export const transportMethods = {
  async _initTransportSystem() {
    if (this.transportInitialized) return
    try {
      if (this.transportOptions.enableWebView) await this._initWebViewTransport()
      if (this.transportOptions.enableWebSocket) await this._initWebSocketTransport()
      this.transportInitialized = true
    } catch (error) {
      console.error(`${TAG} 传输系统初始化失败:`, error)
    }
  },

  _initWebViewTransport() {
    return this._startTransport('webview', TransportAdapterFactory.createWebViewAdapter(), `${TAG} WebView传输错误:`)
  },

  // The adapter still connecting is kept, so that a disable meanwhile stops it.
  async _initWebSocketTransport() {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: this.transportOptions.webSocketPort })
    this._startingWebSocket = adapter
    try {
      return await this._startTransport('websocket', adapter, `${TAG} WebSocket传输错误:`)
    } finally {
      if (this._startingWebSocket === adapter) this._startingWebSocket = null
    }
  },

  // An adapter enters the table once it has started, or when its first
  // connection failed but it goes on looking for the host; one that can do
  // neither is disconnected, so that nothing of it lives on unseen.
  async _startTransport(name, adapter, errorLine) {
    try {
      await adapter.initialize({
        onMessage: (message) => this._handleTransportMessage(name, message),
        onInvalid: (problem, frame) => this._answerInvalidFrame(name, problem, frame),
        onError: (error) => console.error(errorLine, error)
      })
    } catch (error) {
      if (!adapter.isWaitingForHost?.()) {
        await adapter.disconnect()
        throw error
      }
    }
    this.transports.set(name, adapter)
    return adapter
  },

  // Overlapping calls share one start, and so one connection.
  enableWebSocketTransport(port = DEFAULT_WEBSOCKET_PORT) {
    this._enablingWebSocket ??= this._enableWebSocketTransport(port).finally(() => { this._enablingWebSocket = null })
    return this._enablingWebSocket
  },

  async _enableWebSocketTransport(port) {
    const running = this.transports.get('websocket')
    if (running) {
      const connected = running.isConnected()
      const connectionUrl = loopbackWebSocketUrl(running.port)
      const state = connected ? '已连接' : running.isWaitingForHost?.() ? '等待宿主' : '未连接'
      const message = `WebSocket传输已经在运行 (端口: ${running.port}, 状态: ${state})`
      console.log(`${TAG} ${message}`)
      console.log(`${TAG} 连接地址: ${connectionUrl}`)
      return { success: true, message, alreadyRunning: true, port: running.port, connected, connectionUrl }
    }
    const usedPort = resolvePort(port)
    console.log(`${TAG} 正在启用WebSocket传输，端口: ${usedPort}`)
    this.transportOptions.webSocketPort = usedPort
    this.transportOptions.enableWebSocket = true
    let adapter
    try {
      adapter = await this._initWebSocketTransport()
    } catch (error) {
      const message = `启用WebSocket传输失败: ${error?.message}`
      console.error(`${TAG} ${message}`, error)
      return { success: false, message, error: error?.message }
    }
    const connectionUrl = loopbackWebSocketUrl(usedPort)
    this._bindTransportAPI()
    if (!adapter.isConnected()) {
      // The host has not started yet: the adapter keeps trying until disabled.
      const message = `WebSocket传输已启用，正在等待宿主连接 (端口: ${usedPort})`
      console.log(`${TAG} ${message}`)
      return { success: true, message, alreadyRunning: false, port: usedPort, connected: false, waitingForHost: true, connectionUrl }
    }
    const message = `WebSocket传输已成功启用，端口: ${usedPort}`
    console.log(`${TAG} ${message}`)
    console.log(`${TAG} 外部语言可通过以下地址连接: ${connectionUrl}`)
    return { success: true, message, alreadyRunning: false, port: usedPort, connected: true, connectionUrl }
  },

  async disableWebSocketTransport() {
    const running = this.transports.get('websocket') ?? this._startingWebSocket
    if (!running) return { success: true, message: 'WebSocket传输未运行，无需禁用', wasRunning: false }
    try {
      console.log(`${TAG} 正在禁用WebSocket传输...`)
      await running.disconnect()
      this.transports.delete('websocket')
      this.transportOptions.enableWebSocket = false
      return { success: true, message: 'WebSocket传输已成功禁用', wasRunning: true }
    } catch (error) {
      return { success: false, message: `禁用WebSocket传输失败: ${error?.message}`, error: error?.message }
    }
  },

  getTransportStatus() {
    return Object.fromEntries([...this.transports].map(([name, transport]) => [name, transport.isConnected()]))
  }
}
