// Carries messages between a generated application's page and its desktop host:
// the web-view channel (a WebView2 page object to send, a Miniblink bridge or a
// window event to receive) and a WebSocket client of a server the host runs on
// this machine. The adapters know nothing of components.
import { trace, reportAfterMessage } from './bridgeTrace.js'

export interface TransportMessage {
  type: string
  eventType?: string
  componentId?: string
  componentType?: string
  componentName?: string
  timestamp?: number
  data?: unknown
  action?: string
  messageId?: string
  targetId?: string
  targetName?: string
  [member: string]: unknown
}

export interface TransportOptions {
  onMessage?: (message: TransportMessage) => void
  onConnect?: () => void
  onDisconnect?: () => void
  onError?: (error: unknown) => void
  // A frame that is not a message: what was wrong, and the frame when it was an object.
  onInvalid?: (problem: string, frame: Record<string, unknown> | null) => void
}

export interface TransportAdapter {
  initialize(options?: TransportOptions): Promise<void>
  send(message: TransportMessage): Promise<void>
  isConnected(): boolean
  disconnect(): Promise<void>
  getType(): string
}

export const COMPONENT_MESSAGE_EVENT = 'orvane:component-message'
export const MINIBRIDGE_EVENT = 'componentMessage'
export const DEFAULT_WEBSOCKET_PORT = 8888
export const RECONNECT_DELAY_MS = 3000
// After the quick attempts a host that went away is still looked for, slowly.
export const SLOW_RECONNECT_DELAY_MS = 30000
export const CONNECT_TIMEOUT_MS = 5000
export const MAX_RECONNECT_ATTEMPTS = 5

const SOCKET_CONNECTING = 0
const SOCKET_OPEN = 1

// 0 or nothing means the default port.
export function resolvePort(port?: number | string | null): number | string {
  return port === undefined || port === null || port === '' || Number(port) === 0
    ? DEFAULT_WEBSOCKET_PORT
    : port
}

// Always the loopback host: the page is the client of the host's own server.
export function loopbackWebSocketUrl(port: number | string): string {
  return `ws://127.0.0.1:${port}`
}

function isValidPort(port: number | string): boolean {
  const n = typeof port === 'string' && /^\d+$/.test(port) ? Number(port) : port
  return Number.isInteger(n) && (n as number) > 0 && (n as number) < 65536
}

const TEXT_MEMBERS = ['type', 'action', 'targetId', 'targetName', 'componentId', 'componentName', 'eventType']

const kindOf = (value: unknown) =>
  value === null ? 'null' : Array.isArray(value) ? '数组' : ({ number: '数字', string: '文本', boolean: '布尔值', object: '对象' } as Record<string, string>)[typeof value] ?? typeof value

const absent = (value: unknown) => value === undefined || value === null

// What keeps a frame from the socket from being a message, or null: it must be
// an object whose addressing members, when present, are texts (a messageId may
// also be a number).
export function transportMessageProblem(value: unknown): string | null {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return `消息必须是JSON对象，收到的是${kindOf(value)}`
  const record = value as Record<string, unknown>
  const wrong = TEXT_MEMBERS.find((key) => !absent(record[key]) && typeof record[key] !== 'string')
  if (wrong) return `${wrong} 必须是文本，收到的是${kindOf(record[wrong])}`
  const id = record.messageId
  if (!absent(id) && typeof id !== 'string' && typeof id !== 'number') return `messageId 必须是文本或数字，收到的是${kindOf(id)}`
  return null
}

export const isTransportMessage = (value: unknown): value is TransportMessage => transportMessageProblem(value) === null

export const BINARY_FRAME_PROBLEM = '不接受二进制帧，消息必须是JSON文本'

// What the console hears about a frame that is no message: why it did not
// parse, or what was wrong with it.
interface FrameFaultLines {
  unparsable: (error: unknown) => void
  malformed: (problem: string) => void
}

// One incoming frame of either channel, checked alike: a text is parsed as
// JSON, an object is taken as it is, and only a message reaches onMessage;
// anything else reaches onInvalid, with the frame when it was an object.
function receiveFrame(frame: unknown, options: TransportOptions, lines: FrameFaultLines, tag: string): void {
  let message = frame
  if (typeof frame === 'string') {
    try {
      message = JSON.parse(frame)
    } catch (error) {
      lines.unparsable(error)
      options.onInvalid?.(`消息不是有效的JSON: ${(error as Error)?.message}`, null)
      return
    }
  }
  const problem = transportMessageProblem(message)
  if (problem) {
    lines.malformed(problem)
    const isRecord = message !== null && typeof message === 'object' && !Array.isArray(message)
    options.onInvalid?.(problem, isRecord ? (message as Record<string, unknown>) : null)
    return
  }
  const valid = message as TransportMessage
  trace(`${tag} 收到消息:`, valid.type, valid.action ?? valid.eventType ?? '')
  options.onMessage?.(valid)
}

type HostWindow = Window & {
  chrome?: { webview?: { postMessage(message: unknown): void } }
  miniBridge?: { on?: (event: string, callback: (payload: unknown) => void) => void }
}
const hostWindow = () => window as HostWindow

export class WebViewTransportAdapter implements TransportAdapter {
  options: TransportOptions = {}
  initialized = false
  private listening = false

  async initialize(options: TransportOptions = {}): Promise<void> {
    this.options = options
    this.initialized = true
    this.listen()
    console.log('[WebViewTransport] WebView传输适配器已初始化')
    this.options.onConnect?.()
  }

  private listen(): void {
    if (this.listening) return
    this.listening = true
    const bridge = hostWindow().miniBridge
    if (bridge && typeof bridge.on === 'function') {
      bridge.on(MINIBRIDGE_EVENT, (payload) => this.deliver(payload))
    }
    window.addEventListener(COMPONENT_MESSAGE_EVENT, (event) => this.deliver((event as CustomEvent).detail))
  }

  private deliver(payload: unknown): void {
    receiveFrame(payload, this.options, {
      unparsable: (error) => console.warn('[WebViewTransport] 消息解析失败:', error),
      malformed: (problem) => console.warn('[WebViewTransport] 丢弃格式无效的消息:', problem)
    }, '[WebViewTransport]')
  }

  async send(message: TransportMessage): Promise<void> {
    if (!this.initialized) throw new Error('WebView传输适配器未初始化')
    const webview = hostWindow().chrome?.webview
    if (!webview) {
      console.warn('[WebViewTransport] WebView环境不可用')
      return
    }
    try {
      webview.postMessage(message)
    } catch (error) {
      console.error('[WebViewTransport] 发送消息失败:', error)
      this.options.onError?.(error)
      throw error
    }
  }

  isConnected(): boolean {
    return this.initialized && !!hostWindow().chrome?.webview
  }

  async disconnect(): Promise<void> {
    this.initialized = false
    console.log('[WebViewTransport] WebView传输适配器已断开')
    this.options.onDisconnect?.()
  }

  getType(): string {
    return 'webview'
  }
}

export class WebSocketTransportAdapter implements TransportAdapter {
  options: TransportOptions = {}
  client: WebSocket | null = null
  port: number | string
  initialized = false
  connected = false
  connectionUrl: string
  reconnectInterval: ReturnType<typeof setTimeout> | null = null
  maxReconnectAttempts = MAX_RECONNECT_ATTEMPTS
  reconnectAttempts = 0
  reconnectDelayMs: number
  slowReconnectDelayMs: number
  // At most one attempt is under way; later callers share it.
  private pendingConnect: Promise<void> | null = null

  constructor(options: { port?: number | string, reconnectDelayMs?: number, slowReconnectDelayMs?: number } = {}) {
    this.port = resolvePort(options?.port)
    this.connectionUrl = loopbackWebSocketUrl(this.port)
    this.reconnectDelayMs = options?.reconnectDelayMs ?? RECONNECT_DELAY_MS
    this.slowReconnectDelayMs = options?.slowReconnectDelayMs ?? SLOW_RECONNECT_DELAY_MS
  }

  async initialize(options: TransportOptions = {}): Promise<void> {
    this.options = options
    this.initialized = true
    console.log('[WebSocketTransport] WebSocket客户端适配器已初始化')
    console.log(`[WebSocketTransport] 准备连接到外部WebSocket服务器: ${this.connectionUrl}`)
    console.log(`[WebSocketTransport] 请确保外部语言已启动WebSocket服务器在端口 ${this.port}`)
    await this.connect()
  }

  connect(): Promise<void> {
    if (this.connected || this.client?.readyState === SOCKET_OPEN) return Promise.resolve()
    if (!this.pendingConnect) {
      this.pendingConnect = this.open().finally(() => {
        this.pendingConnect = null
      })
    }
    return this.pendingConnect
  }

  private open(): Promise<void> {
    return new Promise((resolve, reject) => {
      console.log(`[WebSocketTransport] 尝试连接到 ${this.connectionUrl}`)
      let socket: WebSocket
      try {
        if (!isValidPort(this.port)) throw new SyntaxError(`invalid WebSocket port: ${this.port}`)
        socket = new WebSocket(this.connectionUrl)
      } catch (error) {
        console.error('[WebSocketTransport] 创建WebSocket连接失败:', error)
        reject(error)
        return
      }
      this.client = socket
      let settled = false
      // A failed attempt has its successor scheduled before anyone hears of
      // the failure, so that a caller sees the adapter still trying.
      const settle = (error?: Error) => {
        if (settled) return
        settled = true
        clearTimeout(timer)
        if (!error) {
          resolve()
          return
        }
        if (this.initialized && this.client === socket) this.scheduleReconnect()
        reject(error)
      }
      const timer = setTimeout(() => {
        if (socket.readyState !== SOCKET_CONNECTING) return
        console.warn('[WebSocketTransport] 连接超时')
        settle(new Error('连接超时'))
        socket.close()
      }, CONNECT_TIMEOUT_MS)

      socket.onopen = () => {
        console.log(`[WebSocketTransport] 成功连接到WebSocket服务器: ${this.connectionUrl}`)
        this.connected = true
        this.reconnectAttempts = 0
        if (this.reconnectInterval) clearTimeout(this.reconnectInterval)
        this.reconnectInterval = null
        this.options.onConnect?.()
        settle()
      }
      socket.onmessage = (event) => this.receive(event.data)
      socket.onerror = (event) => {
        console.error('[WebSocketTransport] WebSocket连接错误:', event)
        this.connected = false
        const error = new Error('WebSocket连接失败')
        this.options.onError?.(error)
        settle(error)
      }
      socket.onclose = (event) => {
        console.log('[WebSocketTransport] WebSocket连接已关闭:', event.code, event.reason)
        this.connected = false
        settle(new Error('WebSocket连接失败'))
        this.options.onDisconnect?.()
        if (this.initialized && this.client === socket) this.scheduleReconnect()
      }
    })
  }

  // Frames are texts; a binary frame arrives as a Blob or an ArrayBuffer.
  private receive(frame: unknown): void {
    if (typeof frame !== 'string') {
      reportAfterMessage('warn', '[WebSocketTransport] 丢弃二进制帧')
      this.options.onInvalid?.(BINARY_FRAME_PROBLEM, null)
      return
    }
    receiveFrame(frame, this.options, {
      unparsable: (error) => reportAfterMessage('error', '[WebSocketTransport] 消息解析失败:', error),
      malformed: (problem) => reportAfterMessage('warn', '[WebSocketTransport] 丢弃格式无效的消息:', problem)
    }, '[WebSocketTransport]')
  }

  // Quick attempts first, then one every slow interval until the adapter is
  // disconnected: a host that comes back is found again without a reload.
  private scheduleReconnect(): void {
    if (this.reconnectInterval) return
    const quick = this.reconnectAttempts < this.maxReconnectAttempts
    if (this.reconnectAttempts === this.maxReconnectAttempts) {
      console.log(`[WebSocketTransport] 已达到最大重连次数，之后每 ${this.slowReconnectDelayMs / 1000} 秒重连一次`)
    }
    this.reconnectAttempts += 1
    console.log(`[WebSocketTransport] 尝试第 ${this.reconnectAttempts} 次重连...`)
    this.reconnectInterval = setTimeout(() => {
      this.reconnectInterval = null
      this.connect().catch((error) => console.error('[WebSocketTransport] 重连失败:', error))
    }, quick ? this.reconnectDelayMs : this.slowReconnectDelayMs)
  }

  // Not connected, with the next attempt on its way: a host that starts later is found.
  isWaitingForHost(): boolean {
    return this.initialized && !this.isConnected() && (this.reconnectInterval !== null || this.pendingConnect !== null)
  }

  async send(message: TransportMessage): Promise<void> {
    if (!this.initialized) throw new Error('WebSocket传输适配器未初始化')
    if (!this.connected) {
      try {
        await this.connect()
      } catch {
        console.error('[WebSocketTransport] 无法建立连接，消息发送失败')
        return
      }
    }
    if (this.client?.readyState !== SOCKET_OPEN) {
      console.warn('[WebSocketTransport] WebSocket连接未就绪，无法发送消息:', message.eventType ?? message.type)
      return
    }
    try {
      this.client.send(JSON.stringify(message))
      trace('[WebSocketTransport] 发送消息:', message.eventType ?? message.type)
    } catch (error) {
      console.error('[WebSocketTransport] 发送消息失败:', error)
      this.options.onError?.(error)
      throw error
    }
  }

  isConnected(): boolean {
    return this.connected && !!this.client && this.client.readyState === SOCKET_OPEN
  }

  async disconnect(): Promise<void> {
    if (this.reconnectInterval) clearTimeout(this.reconnectInterval)
    this.reconnectInterval = null
    const socket = this.client
    this.client = null
    this.connected = false
    this.initialized = false
    socket?.close()
    console.log('[WebSocketTransport] WebSocket传输适配器已断开')
    this.options.onDisconnect?.()
  }

  getType(): string {
    return 'websocket'
  }
}

export const TransportAdapterFactory = {
  createWebViewAdapter(): WebViewTransportAdapter {
    return new WebViewTransportAdapter()
  },
  createWebSocketAdapter(options?: { port?: number | string }): WebSocketTransportAdapter {
    return new WebSocketTransportAdapter(options)
  }
}
