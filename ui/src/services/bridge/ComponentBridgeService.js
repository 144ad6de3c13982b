// The page's one bridge between its live components and the desktop host:
// the host API on window.OrvaneAPI, the registries of component APIs and
// message callbacks, the routing of host commands and the broadcast of events.
// Registries are Maps, so names a host sends ("__proto__") find nothing.
import { DEFAULT_WEBSOCKET_PORT, COMPONENT_MESSAGE_EVENT } from './TransportAdapter.ts'
import { componentAccessMethods, ownFunction, readPropertyPath, hasText } from './bridgeComponentAccess.js'
import { transportMethods } from './bridgeTransports.js'
import { NamedRegistry } from './bridgeNamedRegistry.js'
import { trace, describeMessage, reportAfterMessage, setBridgeDebug, bridgeDebugOn, BRIDGE_TAG as TAG } from './bridgeTrace.js'

export { ownFunction, readPropertyPath, trace }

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

const hasValue = (value) => value !== undefined && value !== null

// How many records of taken-down components stay known by id, the latest
// ones: placing and removing components all session long must not keep a
// record of every one.
export const TAKEN_DOWN_KEPT = 500

// The reply data of a command: its messageId goes back when it had one.
const answering = (messageId, data) => (hasValue(messageId) ? { ...data, messageId } : data)
// A reply names itself so; an event the command sets off on the way (a focus,
// a change) is the component's own news and answers nothing.
const isReplyEvent = (eventType) => eventType === 'response' || /Response$/.test(String(eventType))

// Whether an event comes from the component a command was addressed to.
const isAddressee = (componentData, command) =>
  (hasText(command.targetId) && componentData?.id === command.targetId) ||
  (hasText(command.targetName) && componentData?.componentName === command.targetName)

class ComponentBridgeService {
  constructor() {
    // the message registry: component callbacks by id and by name
    this._callbacks = new NamedRegistry()
    this._messageHandler = null
    // The command whose callback is running: a reply its component sends
    // meanwhile answers it, and carries its messageId back.
    this._command = null
    // the host API's registry: component API objects by id and by name
    this.components = new NamedRegistry()
    // the records of components taken down by id, the oldest first
    this._takenDown = new Map()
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
      // The per-message console lines, for a developer following the traffic.
      setDebugLogging: (on) => setBridgeDebug(on),
      isDebugLogging: () => bridgeDebugOn(),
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

  // A component taken down: its record stays under its id, its name no longer
  // leads to it, so a lookup by name finds a live holder, or goes on into the
  // embedded pages; so does a lookup by its id, which meets the record only
  // when no live component answers. One that took over its id in the
  // meantime stays. Past TAKEN_DOWN_KEPT records the oldest is forgotten.
  releaseComponentAPI(componentId, componentInstance, record) {
    if (this.components.byId.get(componentId) !== componentInstance) return
    this._takenDown.delete(componentId)
    this._takenDown.set(componentId, record)
    // under its id alone
    this.components.set(componentId, '', record)
    trace(`${TAG} 组件已卸载: ${componentId}`)
    for (const [oldestId, oldest] of this._takenDown) {
      if (this._takenDown.size <= TAKEN_DOWN_KEPT) break
      this._takenDown.delete(oldestId)
      if (this.components.byId.get(oldestId) === oldest) this.components.delete(oldestId)
    }
  }

  // Whether the entry under an id is the record a component taken down left.
  _isTakenDown(componentId, entry) {
    return entry !== undefined && this._takenDown.get(componentId) === entry
  }

  // ---- message registry and routing ------------------------------------

  // A name several components share leads a command to the last live one
  // registered under it, and passes back to the one before when that one
  // goes; one that took over the id in the meantime keeps it.
  registerComponentCallback(componentId, callback, componentName) {
    this.createGlobalMessageReceiver()
    // without an id the callback is reached by its name alone
    const key = componentId || Symbol('unidentified')
    this._callbacks.set(key, componentName, callback)
    if (hasText(componentName)) trace(`${TAG} 注册组件回调 - ID: ${componentId}, 名称: ${componentName}`)
    else trace(`${TAG} 注册组件回调 - ID: ${componentId}`)
    return () => {
      if (this._callbacks.byId.get(key) === callback) this._callbacks.delete(key)
    }
  }

  // The id moves from the name it held to the new one; a name other live
  // components hold stays theirs.
  updateComponentName(componentId, newName, oldName) {
    const callback = this._callbacks.byId.get(componentId)
    if (!callback) {
      console.warn(`${TAG} 没有找到ID为 ${componentId} 的组件回调`)
      return
    }
    if (oldName && this._callbacks.nameOf(componentId) === oldName) {
      this._callbacks.releaseName(componentId)
      console.log(`${TAG} 移除旧名称映射: ${oldName}`)
    }
    if (newName) {
      this._callbacks.set(componentId, newName, callback)
      console.log(`${TAG} 更新组件名称映射 - ID: ${componentId}, 新名称: ${newName}`)
    }
  }

  getRegisteredComponents() {
    const byId = [...this._callbacks.byId.keys()].filter((key) => typeof key !== 'symbol')
    const byName = [...this._callbacks.byName.keys()]
    return { byId, byName, total: byId.length + byName.length }
  }

  initComponentBridge(element, componentData, options = {}) {
    const id = componentData?.id || componentData?.datas?.id || `component-${Date.now()}`
    const name = componentData?.datas?.componentName || componentData?.componentName || ''
    // the component's datas stay out of the console: they may hold a password typed
    const described = { id: componentData?.id, componentName: componentData?.componentName }
    trace(`${TAG} 组件注册调试信息:`)
    trace('- componentData:', described)
    trace('- 提取的ID:', id)
    trace('- 提取的名称:', name)
    const unregister = this.registerComponentCallback(
      id,
      (message) => {
        trace('组件收到消息:', describeMessage(message))
        trace('组件数据:', described)
        options.onMessage?.(message, element)
      },
      name
    )
    return { cleanup: unregister }
  }

  _handleTransportMessage(transportType, message) {
    try {
      trace(`${TAG} 收到来自 ${transportType} 的消息:`, describeMessage(message))
      const converted = this._convertTransportMessage(message)
      trace(`${TAG} 转换后的兼容消息:`, describeMessage(converted))
      if (!this._messageHandler) {
        console.warn(`${TAG} 没有注册消息处理器，消息将被丢弃`)
        return
      }
      trace(`${TAG} 调用消息处理器处理消息`)
      this._messageHandler(converted)
    } catch (error) {
      console.error(`${TAG} 处理 ${transportType} 消息时发生错误:`, error)
      console.error(`${TAG} 错误消息内容:`, describeMessage(message))
    }
  }

  // A frame a transport could not take as a message: the host hears what was
  // wrong, with the frame's messageId when it had a usable one.
  _answerInvalidFrame(transportType, problem, frame) {
    const messageId = typeof frame?.messageId === 'string' || typeof frame?.messageId === 'number' ? frame.messageId : undefined
    const action = typeof frame?.action === 'string' ? { action: frame.action } : {}
    this.sendMessage('error', {}, answering(messageId, { ...action, error: `无效的消息 (${transportType}): ${problem}` }))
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
      trace('接收到的消息:', describeMessage(message))
      const targetId = message.targetId || message.componentId
      const targetName = message.targetName || message.componentName
      let callback, foundBy
      if (targetId && this._callbacks.byId.has(targetId)) {
        callback = this._callbacks.byId.get(targetId)
        foundBy = `ID: ${targetId}`
      } else if (targetName && this._callbacks.byName.has(targetName)) {
        callback = this._callbacks.byName.get(targetName)
        foundBy = `名称: ${targetName}`
      }
      if (callback) {
        trace(`通过${foundBy}找到组件处理程序`)
        this._runCallback(callback, message, { targetId, targetName, messageId: message.messageId })
        return
      }
      const text = `没有找到标识符为 ${targetId || targetName || '未知'} 的组件处理程序`
      reportAfterMessage('warn', text)
      this.sendMessage(
        'componentNotFound',
        { type: 'component', targetId, targetName },
        answering(message.messageId, { message: text, searchedId: targetId, searchedName: targetName })
      )
    } catch (error) {
      console.error('处理消息失败:', error)
    }
  }

  // Commands can nest (a callback may send a page command), so the outer
  // command is put back afterwards.
  _runCallback(callback, message, command) {
    const outer = this._command
    this._command = command
    try {
      callback(message)
    } finally {
      this._command = outer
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
    const command = this._command
    const replyId = command && isReplyEvent(eventType) && !hasValue(eventData?.messageId) && isAddressee(componentData, command)
      ? command.messageId
      : undefined
    const message = {
      type: 'Orvane_Event',
      eventType,
      componentId: componentData?.id,
      componentType: componentData?.type || '',
      componentName: componentData?.componentName || '',
      timestamp: Date.now(),
      data: answering(replyId, { ...eventData })
    }
    this._broadcastMessage(message)
  }

  async _broadcastMessage(message) {
    trace(`${TAG} 准备广播消息:`, describeMessage(message))
    const sends = []
    const status = []
    for (const [name, transport] of this.transports) {
      // An event never starts a connection: a WebSocket waiting for its host
      // reaches it on its reconnect schedule alone.
      if (!transport.isConnected()) {
        trace(`${TAG} ${name} 传输未连接，跳过消息发送`)
        status.push(`${name}: 未连接`)
        continue
      }
      trace(`${TAG} 通过 ${name} 发送消息`)
      status.push(`${name}: 发送中`)
      sends.push(
        Promise.resolve()
          .then(() => transport.send(message))
          .then(
            () => trace(`${TAG} 通过 ${name} 发送成功`),
            (error) => console.error(`${TAG} 通过 ${name} 发送消息失败:`, error)
          )
      )
    }
    await Promise.all(sends)
    if (sends.length) {
      trace(`${TAG} 消息已广播到 ${sends.length} 个传输通道`)
      trace(`${TAG} 传输状态:`, status)
    } else {
      console.log(`${TAG} 没有可用的传输通道`)
    }
  }
}

Object.assign(ComponentBridgeService.prototype, componentAccessMethods, transportMethods)

export { ComponentBridgeService }

const componentBridgeService = new ComponentBridgeService()
export default componentBridgeService
