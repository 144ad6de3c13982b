// A component's side of the host bridge: registers the instance with the bridge
// service, answers host commands with reply events, and offers ready-made
// handlers that report user interaction to the host.
import { onMounted, onUnmounted, watch, type Ref } from 'vue'
import componentBridgeService, { EVENT_TYPES, ownFunction, readPropertyPath, trace } from '@/services/bridge/ComponentBridgeService'
import type { TransportMessage } from '@/services/bridge/TransportAdapter'

type Datas = Record<string, any>
type Callbacks = Record<string, any>
type MessageHandler = (message: TransportMessage, callbacks: Callbacks) => unknown

export interface ComponentBridgeConfig {
  callbacks?: Callbacks
  messageCallbacks?: Record<string, MessageHandler>
  autoRegister?: boolean
  extraEvents?: string[]
}

export interface ComponentBridgeOptions {
  datas?: Datas
  componentRef?: Ref<unknown>
  config?: ComponentBridgeConfig
}

const STANDARD_METHODS = [
  'getValue', 'setValue', 'focus', 'blur', 'selectAll', 'clear', 'setDisabled', 'getDisabled', 'setText',
  'getText', 'setOptions', 'getOptions', 'setData', 'getData', 'addRow', 'removeRow', 'updateRow'
]

const callMember = (callbacks: Callbacks, name: string, ...args: unknown[]) => ownFunction(callbacks, name)?.(...args)

// Setters answer nothing, so they send no reply.
const setter = (name: string, accepts: (data: any) => boolean = () => true, argument = (data: any) => [data]): MessageHandler =>
  (message, callbacks) => {
    if (accepts(message.data)) callMember(callbacks, name, ...argument(message.data))
  }

const getter = (name: string, fallback: () => unknown): MessageHandler =>
  (_message, callbacks) => callMember(callbacks, name) || fallback()

const isObject = (data: unknown): data is Record<string, any> => data !== null && typeof data === 'object'

const DEFAULT_ACTIONS: [string, MessageHandler][] = [
  // A value that is false, 0 or empty is a value; only nothing becomes null.
  ['getValue', (_message, callbacks) => callMember(callbacks, 'getValue') ?? null],
  ['setValue', setter('setValue')],
  ['focus', setter('focus', undefined, () => [])],
  ['blur', setter('blur', undefined, () => [])],
  ['selectAll', setter('selectAll', undefined, () => [])],
  ['clear', setter('clear', undefined, () => [])],
  ['setDisabled', setter('setDisabled', undefined, (data) => [Boolean(data)])],
  ['getDisabled', getter('getDisabled', () => false)],
  ['setText', setter('setText')],
  ['getText', getter('getText', () => '')],
  ['setOptions', setter('setOptions', Array.isArray)],
  ['getOptions', getter('getOptions', () => [])],
  ['setData', setter('setData', Array.isArray)],
  ['getData', getter('getData', () => [])],
  ['addRow', setter('addRow')],
  ['removeRow', setter('removeRow', (data) => typeof data === 'number')],
  ['updateRow', setter('updateRow', (data) => isObject(data) && typeof data.index === 'number', (data) => [data.index, data.row])]
]

const isThenable = (value: unknown): value is PromiseLike<unknown> =>
  isObject(value) && typeof (value as { then?: unknown }).then === 'function'

function buildInstance(callbacks: Callbacks, datas?: Datas) {
  const instance: Record<string, unknown> = {}
  for (const [name, member] of Object.entries(callbacks)) {
    if (typeof member === 'function') instance[name] = member
  }
  for (const name of STANDARD_METHODS) {
    if (Object.hasOwn(instance, name)) continue
    instance[name] = () => {
      console.warn(`[ComponentBridge] 方法 ${name} 未实现`)
      return null
    }
  }
  if (datas) {
    instance.datas = datas
    instance.getAllProperties = () => datas
    instance.getProperty = (propertyPath: string) => readPropertyPath(datas, propertyPath)
  }
  return instance
}

export function useComponentBridge({ datas, componentRef, config = {} }: ComponentBridgeOptions = {}) {
  const { callbacks = {}, messageCallbacks = {}, autoRegister = true } = config
  const actions = new Map<string, MessageHandler>(DEFAULT_ACTIONS)
  for (const [name, handler] of Object.entries(messageCallbacks)) {
    if (typeof handler === 'function') actions.set(name, handler)
  }

  let instance: Record<string, unknown> | null = null
  let unregisterMessages: (() => void) | null = null
  let registeredId = ''
  let registeredName = ''

  const reply = (eventType: string, message: TransportMessage, data: Record<string, unknown>) =>
    componentBridgeService.sendMessage(eventType, datas, { action: message.action, ...data, messageId: message.messageId })

  async function handleMessage(message: TransportMessage) {
    // Only the action: the data may be what a user typed.
    trace('[ComponentBridge] 收到消息:', message?.action)
    const handler = typeof message?.action === 'string' ? actions.get(message.action) : undefined
    if (!handler) return
    try {
      const answer = handler(message, callbacks)
      if (isThenable(answer)) {
        reply('response', message, { result: await answer })
      } else if (answer !== undefined) {
        reply('response', message, { result: answer })
      }
    } catch (error: any) {
      console.error('[ComponentBridge] 处理消息失败:', error)
      reply('error', message, { error: error?.message ?? String(error) })
    }
  }

  const currentName = () => datas?.componentName || datas?.name || ''

  function reRegister() {
    const name = currentName()
    if (!autoRegister || !instance || name === registeredName) return
    console.log(`[ComponentBridge] 检测到组件名称变化: "${registeredName}" -> "${name}" (${registeredId})`)
    window.OrvaneAPI?._register?.(registeredId, name, instance)
    console.log(`[ComponentBridge] 已更新组件注册: ${name} (${registeredId})`)
    registeredName = name
  }

  const cleanup = () => {
    unregisterMessages?.()
    unregisterMessages = null
  }

  // A component taken away lets go of its API object and, with it, its whole
  // scope; a small record keeps it known by id.
  function release() {
    if (!instance) return
    componentBridgeService.releaseComponentAPI(registeredId, instance, Object.freeze({ id: registeredId, name: registeredName, unmounted: true }))
    instance = null
  }

  onMounted(() => {
    const element = componentRef?.value
    if (element) {
      unregisterMessages = componentBridgeService.initComponentBridge(element, datas, { onMessage: handleMessage }).cleanup
    }
    instance = buildInstance(callbacks, datas)
    registeredId = datas?.id || `component-${Date.now()}`
    if (autoRegister && typeof window.OrvaneAPI?._register === 'function') {
      window.OrvaneAPI._register(registeredId, currentName(), instance)
      trace(`[ComponentBridge] 已注册组件: ${currentName()} (${registeredId})`)
    }
    registeredName = currentName()
  })

  watch(
    () => datas?.componentName,
    (now, before) => {
      console.log(`[ComponentBridge] 组件名称监听变化: "${before}" -> "${now}"`)
      reRegister()
    }
  )
  watch(
    () => datas?.name,
    (now, before) => {
      if (datas?.componentName) return
      console.log(`[ComponentBridge] 组件name字段变化: "${before}" -> "${now}"`)
      reRegister()
    }
  )

  onUnmounted(() => {
    cleanup()
    release()
  })

  return {
    cleanup,
    sendMessage: (eventType: string, data: Record<string, unknown> = {}) =>
      componentBridgeService.sendMessage(eventType, datas, data),
    getComponentInstance: () => instance
  }
}

type KeyEventLike = { key?: string; code?: string; keyCode?: number; altKey?: boolean; ctrlKey?: boolean; shiftKey?: boolean }

const PLAIN_EVENTS: [string, string, string][] = [
  ['handleClick', EVENT_TYPES.CLICK, '组件被点击'],
  ['handleDoubleClick', EVENT_TYPES.DOUBLE_CLICK, '组件被双击'],
  ['handleMouseEnter', EVENT_TYPES.MOUSE_ENTER, '鼠标进入'],
  ['handleMouseLeave', EVENT_TYPES.MOUSE_LEAVE, '鼠标离开'],
  ['handleFocus', EVENT_TYPES.FOCUS, '组件获取焦点'],
  ['handleBlur', EVENT_TYPES.BLUR, '组件失去焦点']
]

export function createEventHandlers(datas: Datas, extraData?: () => Record<string, unknown>) {
  const send = (eventType: string, data: Record<string, unknown> = {}) =>
    componentBridgeService.sendMessage(eventType, datas, { ...data, ...(typeof extraData === 'function' ? extraData() : {}) })
  const keyData = (event: KeyEventLike, additional: Record<string, unknown>) => ({
    key: event?.key,
    code: event?.code,
    keyCode: event?.keyCode,
    altKey: event?.altKey,
    ctrlKey: event?.ctrlKey,
    shiftKey: event?.shiftKey,
    ...additional
  })

  const handlers: Record<string, (...args: any[]) => void> = {}
  for (const [name, eventType, line] of PLAIN_EVENTS) {
    handlers[name] = () => {
      console.log(line)
      send(eventType)
    }
  }
  return {
    handleClick: handlers.handleClick,
    handleDoubleClick: handlers.handleDoubleClick,
    handleMouseDown(event: { button?: number }) {
      console.log('鼠标按下')
      send(EVENT_TYPES.MOUSE_DOWN, { button: event?.button })
    },
    handleMouseUp(event: { button?: number }) {
      console.log('鼠标松开')
      send(EVENT_TYPES.MOUSE_UP, { button: event?.button })
    },
    handleMouseEnter: handlers.handleMouseEnter,
    handleMouseLeave: handlers.handleMouseLeave,
    handleFocus: handlers.handleFocus,
    handleBlur: handlers.handleBlur,
    handleKeyDown(event: KeyEventLike, additional: Record<string, unknown> = {}) {
      // Keys and values stay out of the console: a password field uses these too.
      console.log('键盘按下')
      send(EVENT_TYPES.KEY_DOWN, keyData(event, additional))
    },
    handleKeyUp(event: KeyEventLike, additional: Record<string, unknown> = {}) {
      console.log('键盘松开')
      send(EVENT_TYPES.KEY_UP, keyData(event, additional))
      if (event?.key === 'Enter') send('submit', additional)
    },
    handleChange(value: unknown) {
      console.log('组件值变化')
      send('change', { value })
    },
    handleInput(value: unknown) {
      console.log('组件输入变化')
      send('input', { value })
    }
  }
}

// Message actions that only pass the message's data on to the host method of
// the same name and answer nothing.
export function forwardActions(names: string[], argument: (data: any) => unknown[] = (data) => [data]) {
  const actions: Record<string, MessageHandler> = {}
  for (const name of names) {
    actions[name] = (message, callbacks) => {
      callMember(callbacks, name, ...argument(message?.data))
    }
  }
  return actions
}

// Message actions that call the host method of the same name with the
// message's data and answer what it gives, null when it gives nothing.
export function answerActions(names: string[], argument: (data: any) => unknown[] = (data) => [data]) {
  const actions: Record<string, MessageHandler> = {}
  for (const name of names) {
    actions[name] = (message, callbacks) => callMember(callbacks, name, ...argument(message?.data)) ?? null
  }
  return actions
}

const ICON_PREFIX = 'element-icon-'

// An icon value is "<id>" or "<id>|<colour>", the id an Element Plus icon name,
// perhaps behind "element-icon-". No value gives null; no colour gives ''.
export function parseIconValue(value: unknown): { name: string; color: string } | null {
  if (typeof value !== 'string' || value === '') return null
  const bar = value.indexOf('|')
  const id = bar < 0 ? value : value.slice(0, bar)
  const name = id.startsWith(ICON_PREFIX) ? id.slice(ICON_PREFIX.length) : id
  if (name === '') return null
  return { name, color: bar < 0 ? '' : value.slice(bar + 1) }
}

// The icon name of a value for controls that take a name only (the colour is
// dropped); the line says which form the value had.
export function resolveIconName(value: unknown, tag: string) {
  const icon = parseIconValue(value)
  if (!icon) return undefined
  const id = (value as string).split('|')[0]
  if (id.startsWith(ICON_PREFIX)) console.log(`[${tag}] 图标转换: ${value} -> ${icon.name}`)
  else console.log(`[${tag}] 使用图标名称: ${value}`)
  return icon.name
}

// A host's style patch: only keys the object already holds as its own, and
// never the identity the bridge knows it by.
export function assignOwnKeys(target: Datas, patch: unknown) {
  if (patch === null || typeof patch !== 'object') return
  for (const [key, value] of Object.entries(patch)) {
    if (key !== 'id' && Object.hasOwn(target, key)) target[key] = value
  }
}

export const isOneOf = (allowed: readonly unknown[], value: unknown) => allowed.includes(value)

type ChoiceOption = { label?: unknown; value?: unknown; disabled?: unknown }

// Option records as hosts may send them, with every field present.
export const normaliseOptions = (list: ChoiceOption[]) =>
  list.map((option) => ({ label: option?.label ?? '', value: option?.value ?? '', disabled: option?.disabled ?? false }))

const CHOICE_SIZES = ['large', 'default', 'small']
const CHOICE_DIRECTIONS = ['horizontal', 'vertical']

// The option and look methods the check-box and radio groups share. The
// group says how a value leaves its selection and which values may stay.
export function choiceOptionMethods(
  datas: Datas,
  name: string,
  selection: { removeValue: (value: unknown) => void; keepValues: (values: Set<unknown>) => void }
) {
  const options = (): ChoiceOption[] => (Array.isArray(datas.options) ? datas.options : [])
  const indexOf = (value: unknown) => options().findIndex((option) => option.value === value)
  return {
    addOption: (option?: ChoiceOption) => {
      if (!option || !option.label || !option.value) return
      if (indexOf(option.value) >= 0) {
        console.warn(`${name} addOption: Option with value "${option.value}" already exists`)
        return
      }
      if (!Array.isArray(datas.options)) datas.options = []
      datas.options.push({ label: option.label, value: option.value, disabled: option.disabled ?? false })
    },
    removeOption: (value: unknown) => {
      const index = indexOf(value)
      if (index < 0) return
      selection.removeValue(value)
      datas.options.splice(index, 1)
    },
    setOptions: (list: unknown) => {
      if (!Array.isArray(list)) return
      datas.options = normaliseOptions(list)
      selection.keepValues(new Set(datas.options.map((option: ChoiceOption) => option.value)))
    },
    getOptions: () => datas.options,
    setDisabled: (flag: unknown) => { datas.disabled = Boolean(flag) },
    getDisabled: () => datas.disabled,
    setButtonStyle: (flag: unknown) => { datas.buttonStyle = Boolean(flag) },
    setBorder: (flag: unknown) => { datas.border = Boolean(flag) },
    setSize: (size: unknown) => { if (isOneOf(CHOICE_SIZES, size)) datas.size = size },
    setDirection: (direction: unknown) => { if (isOneOf(CHOICE_DIRECTIONS, direction)) datas.direction = direction }
  }
}

// The name under which the component of a page element (its DOM id is the node
// id) is registered with the bridge; '' when it has none.
// (The lookups are mixed into the service's prototype, where the type checker
// does not follow them.)
type ComponentLookup = { getComponentInfo(identifier: string): { name?: string } | null }
export const registeredNameOf = (element: { id?: string } | null | undefined) =>
  (element?.id && (componentBridgeService as unknown as ComponentLookup).getComponentInfo(element.id)?.name) || ''

export default useComponentBridge
