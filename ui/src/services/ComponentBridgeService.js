// The page's one bridge between its live components and the desktop host:
// the host API on window.OrvaneAPI, the registries of component APIs and
// message callbacks, the routing of host commands and the broadcast of events.
// Registries are Maps and member lookups check own members, so names a host
// sends ("__proto__", "toString") never reach Object.prototype.
import {
  TransportAdapterFactory,
  loopbackWebSocketUrl,
  resolvePort,
  DEFAULT_WEBSOCKET_PORT,
  COMPONENT_MESSAGE_EVENT
} from './TransportAdapter.ts'

export const EVENT_TYPES = Object.freeze({
  MOUSE_ENTER: 'mouseEnter',
  MOUSE_LEAVE: 'mouseLeave',
  MOUSE_DOWN: 'mouseDown',
  MOUSE_UP: 'mouseUp',
  CLICK: 'click',
  DOUBLE_CLICK: 'doubleClick',
  KEY_DOWN: 'keyDown',
  KEY_UP: 'keyUp',
  KEY_PRESS: 'keyPress',
  FOCUS: 'focus',
  BLUR: 'blur'
})

const TAG = '[ComponentBridge]'

const hasText = (value) => typeof value === 'string' && value.trim() !== ''

export function ownFunction(target, name) {
  if (target === null || typeof target !== 'object') return undefined
  return Object.hasOwn(target, name) && typeof target[name] === 'function' ? target[name] : undefined
}

// Walks a dotted path through own members; a missing step answers null.
export function readPropertyPath(root, path) {
  let current = root
  for (const key of String(path).split('.')) {
    if (current === null || typeof current !== 'object' || !Object.hasOwn(current, key)) return null
    current = current[key]
  }
  return current
}

// What of a command may reach the console: never its data or a component's
// datas, which may hold what a user typed into a password field.
function describeMessage(message) {
  if (message === null || typeof message !== 'object') return typeof message
  const { type, action, messageId, eventType } = message
  return { type, action, eventType, messageId, target: message.targetId || message.componentId || message.targetName || message.componentName }
}

const IFRAME_COMMAND_PATTERN = /^iframe_(\d+)_(.+)$/s

class ComponentBridgeService {
  constructor() {
    this._callbacks = new Map()
    this._callbacksByName = new Map()
    this._messageHandler = null
    this.registeredComponents = new Map()
    this.componentsByName = new Map()
    this.transports = new Map()
    this.transportOptions = { enableWebView: true, enableWebSocket: false, webSocketPort: DEFAULT_WEBSOCKET_PORT }
    this.transportInitialized = false
    this._initGlobalAPI()
    this._initTransportSystem()
  }

  // ---- host API -------------------------------------------------------

  _initGlobalAPI() {
    if (window.OrvaneAPI) {
      console.log(`${TAG} Global API already exists, skipping initialization`)
      return
    }
    window.OrvaneAPI = {
      getComponent: (identifier) => this.getComponent(identifier),
      getComponentValue: (identifier) => this.getComponentValue(identifier),
      setComponentValue: (identifier, value) => this.setComponentValue(identifier, value),
      callComponentMethod: (identifier, methodName, ...args) => this.callComponentMethod(identifier, methodName, ...args),
      getRegisteredComponents: () => this.getGlobalRegisteredComponents(),
      hasComponent: (identifier) => this.hasComponent(identifier),
      getComponentInfo: (identifier) => this.getComponentInfo(identifier),
      getComponentProperty: (identifier, propertyPath) => this.getComponentProperty(identifier, propertyPath),
      getComponentAllProperties: (identifier) => this.getComponentAllProperties(identifier),
      sendMessageToComponent: (componentName, action, data) => this.sendMessageToComponent(componentName, action, data),
      sendMessageToIframeComponent: (iframeIndex, identifier, action, data) =>
        this.sendMessageToIframeComponent(iframeIndex, identifier, action, data),
      getIframeComponents: () => this._getIframeComponents(),
      _register: (id, name, instance) => this.registerComponentAPI(id, name, instance),
      enableWebSocket: undefined,
      disableWebSocket: undefined,
      getTransportStatus: undefined,
      getAvailableTransports: undefined,
      version: '2.0.0',
      initialized: true,
      features: ['webview', 'websocket', 'iframe']
    }
    this._bindTransportAPI()
    console.log(`${TAG} 增强版全局API已初始化，支持WebView+WebSocket双传输`)
  }

  _bindTransportAPI() {
    const api = window.OrvaneAPI
    api.enableWebSocket = (port = DEFAULT_WEBSOCKET_PORT) => this.enableWebSocketTransport(port)
    api.disableWebSocket = () => this.disableWebSocketTransport()
    api.getTransportStatus = () => this.getTransportStatus()
    api.getAvailableTransports = () => [...this.transports.keys()]
  }

  _findLocal(identifier) {
    if (this.componentsByName.has(identifier)) return this.componentsByName.get(identifier)
    if (this.registeredComponents.has(identifier)) return this.registeredComponents.get(identifier)
    return null
  }

  _iframes() {
    return Array.from(document.querySelectorAll('.page-iframe'))
  }

  // Runs visit(api, index) over the embedded pages that hold an OrvaneAPI until
  // it answers something other than undefined; a page that throws is skipped.
  _searchIframes(visit, onUnreachable) {
    const frames = this._iframes()
    for (let i = 0; i < frames.length; i++) {
      try {
        const api = frames[i].contentWindow?.OrvaneAPI
        if (!api) continue
        const answer = visit(api, i, frames[i])
        if (answer !== undefined) return answer
      } catch (error) {
        onUnreachable?.(i, error)
      }
    }
    return undefined
  }

  getComponent(identifier) {
    const found = this._findLocal(identifier) ?? this.getIframeComponent(identifier)
    if (found) return found
    console.warn(`${TAG} 未找到组件: ${identifier}`)
    return null
  }

  getIframeComponent(identifier) {
    const found = this._searchIframes(
      (api, i) => {
        const component = typeof api.getComponent === 'function' ? api.getComponent(identifier) : null
        if (component == null) return undefined
        console.log(`${TAG} 在iframe ${i} 中找到组件: ${identifier}`)
        return component
      },
      (i, error) => console.warn(`${TAG} 无法访问iframe ${i}:`, error)
    )
    return found ?? null
  }

  getComponentValue(identifier) {
    const local = this._findLocal(identifier)
    if (!local) {
      const value = this.getIframeComponentValueDirect(identifier)
      if (value !== undefined) return value
      console.warn(`${TAG} 未找到组件: ${identifier}`)
      return null
    }
    const getValue = ownFunction(local, 'getValue')
    if (!getValue) {
      console.warn(`${TAG} 组件 ${identifier} 没有可获取的值`)
      return null
    }
    try {
      return getValue.call(local)
    } catch (error) {
      console.error(`${TAG} 获取组件值失败:`, error)
      return null
    }
  }

  // The value from the first embedded page that holds the component, or
  // undefined when none does.
  getIframeComponentValueDirect(identifier) {
    return this._searchIframes((api, i) => {
      if (typeof api.getComponentValue !== 'function' || !api.hasComponent?.(identifier)) return undefined
      const value = api.getComponentValue(identifier)
      console.log(`${TAG} 从iframe ${i} 获取组件 ${identifier} 的值`)
      return value ?? null
    })
  }

  setComponentValue(identifier, value) {
    const local = this._findLocal(identifier)
    if (!local) {
      if (this.setIframeComponentValueDirect(identifier, value)) return true
      console.warn(`${TAG} 未找到组件或设置失败: ${identifier}`)
      return false
    }
    const setValue = ownFunction(local, 'setValue')
    if (!setValue) {
      console.warn(`${TAG} 组件 ${identifier} 不支持设置值`)
      return false
    }
    try {
      setValue.call(local, value)
      return true
    } catch (error) {
      console.error(`${TAG} 设置组件值失败:`, error)
      return false
    }
  }

  setIframeComponentValueDirect(identifier, value) {
    const done = this._searchIframes((api, i) => {
      if (typeof api.setComponentValue !== 'function' || !api.hasComponent?.(identifier)) return undefined
      if (api.setComponentValue(identifier, value) !== true) return undefined
      console.log(`${TAG} 在iframe ${i} 中设置组件 ${identifier} 的值`)
      return true
    })
    return done === true
  }

  callComponentMethod(identifier, methodName, ...args) {
    const local = this._findLocal(identifier)
    if (!local) {
      console.warn(`${TAG} 未找到组件: ${identifier}`)
      return null
    }
    const method = ownFunction(local, methodName)
    if (!method) {
      console.warn(`${TAG} 组件 ${identifier} 没有方法: ${methodName}`)
      return null
    }
    try {
      return method.apply(local, args)
    } catch (error) {
      console.error(`${TAG} 调用组件方法失败:`, error)
      return null
    }
  }

  hasComponent(identifier) {
    if (this.componentsByName.has(identifier) || this.registeredComponents.has(identifier)) return true
    return this._searchIframes((api) => (api.hasComponent?.(identifier) ? true : undefined)) === true
  }

  getComponentInfo(identifier) {
    const firstKeyOf = (map, target) => {
      for (const [key, value] of map) if (value === target) return key
      return ''
    }
    let component, id, name, foundBy
    if (this.componentsByName.has(identifier)) {
      component = this.componentsByName.get(identifier)
      foundBy = 'name'
      name = identifier
      id = firstKeyOf(this.registeredComponents, component)
    } else if (this.registeredComponents.has(identifier)) {
      component = this.registeredComponents.get(identifier)
      foundBy = 'id'
      id = identifier
      name = firstKeyOf(this.componentsByName, component)
    } else {
      return null
    }
    const isObject = component !== null && typeof component === 'object'
    return {
      id,
      name,
      foundBy,
      hasValue: !!ownFunction(component, 'getValue'),
      hasSetValue: !!ownFunction(component, 'setValue'),
      availableMethods: isObject ? Object.keys(component).filter((key) => typeof component[key] === 'function') : []
    }
  }

  getComponentProperty(identifier, propertyPath) {
    const component = this.getComponent(identifier)
    if (!component) return null
    const getProperty = ownFunction(component, 'getProperty')
    if (getProperty) return getProperty.call(component, propertyPath)
    if (Object.hasOwn(component, 'datas')) return readPropertyPath(component.datas, propertyPath)
    console.warn(`${TAG} 组件 ${identifier} 没有可访问的属性数据`)
    return null
  }

  getComponentAllProperties(identifier) {
    const component = this.getComponent(identifier)
    if (!component) return null
    const getAllProperties = ownFunction(component, 'getAllProperties')
    if (getAllProperties) return getAllProperties.call(component)
    if (Object.hasOwn(component, 'datas')) return component.datas
    return Object.fromEntries(Object.entries(component).filter(([, value]) => typeof value !== 'function'))
  }

  getGlobalRegisteredComponents() {
    const iframes = this._getIframeComponents()
    const byName = [...this.componentsByName.keys()]
    return {
      byName,
      byId: [...this.registeredComponents.keys()],
      totalByName: byName.length,
      totalById: this.registeredComponents.size,
      iframes,
      totalIframes: iframes.length,
      totalComponents: iframes.reduce((sum, frame) => sum + frame.totalByName, byName.length)
    }
  }

  _getIframeComponents() {
    const summaries = []
    try {
      this._iframes().forEach((frame, i) => {
        try {
          const api = frame.contentWindow?.OrvaneAPI
          if (typeof api?.getRegisteredComponents !== 'function') return
          const info = api.getRegisteredComponents() || {}
          const summary = {
            iframeIndex: i,
            iframeSrc: frame.src,
            byName: info.byName || [],
            byId: info.byId || [],
            totalByName: info.totalByName || 0,
            totalById: info.totalById || 0
          }
          console.log(`${TAG} 发现iframe ${i} 中的组件:`, summary)
          summaries.push(summary)
        } catch (error) {
          console.warn(`${TAG} 无法访问iframe ${i} 的组件 (可能是跨域限制):`, error?.message)
        }
      })
    } catch (error) {
      console.error(`${TAG} 获取iframe组件时出错:`, error)
    }
    return summaries
  }

  // The OrvaneAPI of the embedded page at an index, or null after the error line.
  _iframeAPI(iframeIndex) {
    const frame = this._iframes()[iframeIndex]
    if (!frame) {
      console.error(`${TAG} 找不到iframe ${iframeIndex}`)
      return null
    }
    const target = frame.contentWindow
    if (!target?.OrvaneAPI) {
      console.error(`${TAG} iframe ${iframeIndex} 的OrvaneAPI不可用`)
      return null
    }
    return { api: target.OrvaneAPI, target }
  }

  async sendMessageToIframeComponent(iframeIndex, componentIdentifier, action, data) {
    try {
      const found = this._iframeAPI(iframeIndex)
      if (!found) return false
      if (typeof found.api.sendMessageToComponent === 'function') {
        found.api.sendMessageToComponent(componentIdentifier, action, data)
        return true
      }
      found.target.postMessage(
        { type: 'Orvane_Command', action, targetName: componentIdentifier, targetId: componentIdentifier, data, fromParent: true },
        '*'
      )
      return true
    } catch (error) {
      console.error(`${TAG} 向iframe ${iframeIndex} 发送消息失败:`, error)
      return false
    }
  }

  _parseIframeIdentifier(prefixedIdentifier) {
    const match = IFRAME_COMMAND_PATTERN.exec(String(prefixedIdentifier))
    if (!match) console.error(`${TAG} 无效的iframe组件标识符:`, prefixedIdentifier)
    return match ? { index: Number(match[1]), identifier: match[2] } : null
  }

  async getIframeComponentValue(prefixedIdentifier) {
    const parsed = this._parseIframeIdentifier(prefixedIdentifier)
    if (!parsed) return null
    try {
      const found = this._iframeAPI(parsed.index)
      return found ? found.api.getComponentValue(parsed.identifier) : null
    } catch (error) {
      console.error(`${TAG} 获取iframe组件值失败:`, error)
      return null
    }
  }

  async setIframeComponentValue(prefixedIdentifier, value) {
    const parsed = this._parseIframeIdentifier(prefixedIdentifier)
    if (!parsed) return false
    try {
      const found = this._iframeAPI(parsed.index)
      return found ? found.api.setComponentValue(parsed.identifier, value) : false
    } catch (error) {
      console.error(`${TAG} 设置iframe组件值失败:`, error)
      return false
    }
  }

  registerComponentAPI(componentId, componentName, componentInstance) {
    const previous = this.registeredComponents.get(componentId)
    if (previous) {
      for (const [name, instance] of this.componentsByName) {
        if (instance !== previous) continue
        this.componentsByName.delete(name)
        console.log(`${TAG} 清理旧的名称映射: ${name}`)
      }
    }
    this.registeredComponents.set(componentId, componentInstance)
    if (hasText(componentName)) {
      this.componentsByName.set(componentName, componentInstance)
      console.log(`${TAG} 注册组件API: ${componentName} (${componentId})`)
    } else {
      console.log(`${TAG} 注册组件API: (无名称) (${componentId})`)
    }
  }

  // ---- message registry and routing ------------------------------------

  registerComponentCallback(componentId, callback, componentName) {
    this.createGlobalMessageReceiver()
    const named = hasText(componentName)
    if (componentId) this._callbacks.set(componentId, callback)
    if (named) {
      this._callbacksByName.set(componentName, callback)
      console.log(`${TAG} 注册组件回调 - ID: ${componentId}, 名称: ${componentName}`)
    } else {
      console.log(`${TAG} 注册组件回调 - ID: ${componentId}`)
    }
    return () => {
      if (componentId) this._callbacks.delete(componentId)
      if (named) this._callbacksByName.delete(componentName)
    }
  }

  updateComponentName(componentId, newName, oldName) {
    const callback = this._callbacks.get(componentId)
    if (!callback) {
      console.warn(`${TAG} 没有找到ID为 ${componentId} 的组件回调`)
      return
    }
    if (oldName && this._callbacksByName.has(oldName)) {
      this._callbacksByName.delete(oldName)
      console.log(`${TAG} 移除旧名称映射: ${oldName}`)
    }
    if (newName) {
      this._callbacksByName.set(newName, callback)
      console.log(`${TAG} 更新组件名称映射 - ID: ${componentId}, 新名称: ${newName}`)
    }
  }

  getRegisteredComponents() {
    return {
      byId: [...this._callbacks.keys()],
      byName: [...this._callbacksByName.keys()],
      total: this._callbacks.size + this._callbacksByName.size
    }
  }

  initComponentBridge(element, componentData, options = {}) {
    const id = componentData?.id || componentData?.datas?.id || `component-${Date.now()}`
    const name = componentData?.datas?.componentName || componentData?.componentName || ''
    console.log(`${TAG} 组件注册调试信息: ${id} ${name}`)
    const unregister = this.registerComponentCallback(
      id,
      (message) => {
        console.log('组件收到消息:', describeMessage(message))
        options.onMessage?.(message, element)
      },
      name
    )
    return { cleanup: unregister }
  }

  _handleTransportMessage(transportType, message) {
    try {
      console.log(`${TAG} 收到来自 ${transportType} 的消息:`, describeMessage(message))
      const converted = this._convertTransportMessage(message)
      if (!this._messageHandler) {
        console.warn(`${TAG} 没有注册消息处理器，消息将被丢弃`)
        return
      }
      console.log(`${TAG} 调用消息处理器处理消息`)
      this._messageHandler(converted)
    } catch (error) {
      console.error(`${TAG} 处理 ${transportType} 消息时发生错误:`, error)
      console.error(`${TAG} 错误消息内容:`, describeMessage(message))
    }
  }

  _convertTransportMessage(message) {
    return {
      type: message.type || 'componentMessage',
      targetId: message.componentId || message.targetId,
      targetName: message.componentName || message.targetName,
      action: message.action,
      data: message.data,
      messageId: message.messageId,
      timestamp: message.timestamp || Date.now(),
      ...message
    }
  }

  createGlobalMessageReceiver() {
    if (!this._messageHandler) this._messageHandler = (input) => this._dispatch(input)
    return this._messageHandler
  }

  _dispatch(input) {
    try {
      const message = typeof input === 'string' ? JSON.parse(input) : input
      console.log('接收到的消息:', describeMessage(message))
      const targetId = message.targetId || message.componentId
      const targetName = message.targetName || message.componentName
      let callback, foundBy
      if (targetId && this._callbacks.has(targetId)) {
        callback = this._callbacks.get(targetId)
        foundBy = `ID: ${targetId}`
      } else if (targetName && this._callbacksByName.has(targetName)) {
        callback = this._callbacksByName.get(targetName)
        foundBy = `名称: ${targetName}`
      }
      if (callback) {
        console.log(`通过${foundBy}找到组件处理程序`)
        callback(message)
        return
      }
      const text = `没有找到标识符为 ${targetId || targetName || '未知'} 的组件处理程序`
      console.warn(text)
      this.sendMessage(
        'componentNotFound',
        { type: 'component', targetId, targetName },
        { message: text, searchedId: targetId, searchedName: targetName }
      )
    } catch (error) {
      console.error('处理消息失败:', error)
    }
  }

  sendMessageToComponent(componentName, action, data) {
    window.dispatchEvent(
      new CustomEvent(COMPONENT_MESSAGE_EVENT, {
        detail: { type: 'Orvane_Command', action, targetName: componentName, data }
      })
    )
  }

  sendMessage(eventType, componentData, eventData = {}) {
    const message = {
      type: 'Orvane_Event',
      eventType,
      componentId: componentData?.id,
      componentType: componentData?.type || '',
      componentName: componentData?.componentName || '',
      timestamp: Date.now(),
      data: { ...eventData }
    }
    this._broadcastMessage(message)
  }

  async _broadcastMessage(message) {
    console.log(`${TAG} 准备广播消息:`, describeMessage(message))
    const sends = []
    const status = []
    for (const [name, transport] of this.transports) {
      // A WebSocket whose host went away tries once more to reach it with this event.
      if (!transport.isConnected() && !transport.canReconnect?.()) {
        console.warn(`${TAG} ${name} 传输未连接，跳过消息发送`)
        status.push(`${name}: 未连接`)
        continue
      }
      console.log(`${TAG} 通过 ${name} 发送消息`)
      status.push(`${name}: 发送中`)
      sends.push(
        Promise.resolve()
          .then(() => transport.send(message))
          .then(
            () => console.log(`${TAG} 通过 ${name} 发送成功`),
            (error) => console.error(`${TAG} 通过 ${name} 发送消息失败:`, error)
          )
      )
    }
    await Promise.all(sends)
    if (sends.length) {
      console.log(`${TAG} 消息已广播到 ${sends.length} 个传输通道`)
      console.log(`${TAG} 传输状态:`, status)
    } else {
      console.log(`${TAG} 没有可用的传输通道`)
    }
  }

  // ---- transports ------------------------------------------------------

  async _initTransportSystem() {
    if (this.transportInitialized) return
    try {
      if (this.transportOptions.enableWebView) await this._initWebViewTransport()
      if (this.transportOptions.enableWebSocket) await this._initWebSocketTransport()
      this.transportInitialized = true
    } catch (error) {
      console.error(`${TAG} 传输系统初始化失败:`, error)
    }
  }

  _initWebViewTransport() {
    return this._startTransport('webview', TransportAdapterFactory.createWebViewAdapter(), `${TAG} WebView传输错误:`)
  }

  // The adapter still connecting is kept, so that a disable meanwhile stops it.
  async _initWebSocketTransport() {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: this.transportOptions.webSocketPort })
    this._startingWebSocket = adapter
    try {
      return await this._startTransport('websocket', adapter, `${TAG} WebSocket传输错误:`)
    } finally {
      if (this._startingWebSocket === adapter) this._startingWebSocket = null
    }
  }

  // An adapter enters the table once it has started; one that fails to start
  // is disconnected so that its own reconnection does not live on unseen.
  async _startTransport(name, adapter, errorLine) {
    try {
      await adapter.initialize({
        onMessage: (message) => this._handleTransportMessage(name, message),
        onError: (error) => console.error(errorLine, error)
      })
    } catch (error) {
      await adapter.disconnect()
      throw error
    }
    this.transports.set(name, adapter)
    return adapter
  }

  // Overlapping calls share one start, and so one connection.
  enableWebSocketTransport(port = DEFAULT_WEBSOCKET_PORT) {
    this._enablingWebSocket ??= this._enableWebSocketTransport(port).finally(() => { this._enablingWebSocket = null })
    return this._enablingWebSocket
  }

  async _enableWebSocketTransport(port) {
    const running = this.transports.get('websocket')
    if (running) {
      const connected = running.isConnected()
      const connectionUrl = loopbackWebSocketUrl(running.port)
      const message = `WebSocket传输已经在运行 (端口: ${running.port}, 状态: ${connected ? '已连接' : '未连接'})`
      console.log(`${TAG} ${message}`)
      console.log(`${TAG} 连接地址: ${connectionUrl}`)
      return { success: true, message, alreadyRunning: true, port: running.port, connected, connectionUrl }
    }
    const usedPort = resolvePort(port)
    console.log(`${TAG} 正在启用WebSocket传输，端口: ${usedPort}`)
    this.transportOptions.webSocketPort = usedPort
    this.transportOptions.enableWebSocket = true
    try {
      await this._initWebSocketTransport()
    } catch (error) {
      const message = `启用WebSocket传输失败: ${error?.message}`
      console.error(`${TAG} ${message}`, error)
      return { success: false, message, error: error?.message }
    }
    const connectionUrl = loopbackWebSocketUrl(usedPort)
    const message = `WebSocket传输已成功启用，端口: ${usedPort}`
    console.log(`${TAG} ${message}`)
    console.log(`${TAG} 外部语言可通过以下地址连接: ${connectionUrl}`)
    this._bindTransportAPI()
    return { success: true, message, alreadyRunning: false, port: usedPort, connected: true, connectionUrl }
  }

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
  }

  getTransportStatus() {
    return Object.fromEntries([...this.transports].map(([name, transport]) => [name, transport.isConnected()]))
  }
}

export { ComponentBridgeService }

const componentBridgeService = new ComponentBridgeService()
export default componentBridgeService
