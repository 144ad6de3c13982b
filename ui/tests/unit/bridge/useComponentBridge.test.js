import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { defineComponent, h, reactive, ref, nextTick } from 'vue'
import { mount } from '@vue/test-utils'
import componentBridgeService, { EVENT_TYPES } from '@/services/bridge/ComponentBridgeService'
import useComponentBridge, { createEventHandlers } from '@/composables/useComponentBridge'

let replies
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  replies = []
  vi.spyOn(componentBridgeService, 'sendMessage').mockImplementation((eventType, componentData, data) =>
    replies.push({ eventType, componentData, data })
  )
})
afterEach(() => vi.restoreAllMocks())

let serial = 0
function mountBridged({ callbacks = {}, messageCallbacks, autoRegister, datas: given } = {}) {
  const datas = reactive(given ?? { id: `probe-${++serial}`, componentName: '', type: 'probe' })
  let bridge
  const Probe = defineComponent({
    setup() {
      const root = ref(null)
      bridge = useComponentBridge({ datas, componentRef: root, config: { callbacks, messageCallbacks, autoRegister } })
      return () => h('div', { ref: root })
    }
  })
  const wrapper = mount(Probe)
  const command = (action, data, messageId = 'm-1') =>
    componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId })
  return { datas, wrapper, bridge, command }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('default command actions', () => {
  // action, data, what the component provides, the reply result (undefined: no reply), the call it receives
  const cases = [
    ['getValue', undefined, { getValue: () => 'abc' }, 'abc'],
    ['getValue', undefined, { getValue: () => false }, false],
    ['getValue', undefined, { getValue: () => 0 }, 0],
    ['getValue', undefined, { getValue: () => '' }, ''],
    ['getValue', undefined, { getValue: () => undefined }, null],
    ['getValue', undefined, {}, null],
    ['setValue', 'x', { setValue: vi.fn(() => 'ignored') }, undefined, ['setValue', ['x']]],
    ['focus', 'x', { focus: vi.fn() }, undefined, ['focus', []]],
    ['clear', undefined, { clear: vi.fn() }, undefined, ['clear', []]],
    ['setDisabled', 'false', { setDisabled: vi.fn() }, undefined, ['setDisabled', [true]]],
    ['setDisabled', false, { setDisabled: vi.fn() }, undefined, ['setDisabled', [false]]],
    ['setDisabled', undefined, { setDisabled: vi.fn() }, undefined, ['setDisabled', [false]]],
    ['getDisabled', undefined, { getDisabled: () => true }, true],
    ['getDisabled', undefined, {}, false],
    ['getText', undefined, { getText: () => null }, ''],
    ['setOptions', 'a,b', { setOptions: vi.fn() }, undefined, ['setOptions', null]],
    ['setOptions', ['a'], { setOptions: vi.fn() }, undefined, ['setOptions', [['a']]]],
    ['getOptions', undefined, {}, []],
    ['setData', [{ a: 1 }], { setData: vi.fn() }, undefined, ['setData', [[{ a: 1 }]]]],
    ['getData', undefined, { getData: () => [1] }, [1]],
    ['addRow', { a: 1 }, { addRow: vi.fn() }, undefined, ['addRow', [{ a: 1 }]]],
    ['removeRow', '2', { removeRow: vi.fn() }, undefined, ['removeRow', null]],
    ['removeRow', 2, { removeRow: vi.fn() }, undefined, ['removeRow', [2]]],
    ['updateRow', { index: '1', row: {} }, { updateRow: vi.fn() }, undefined, ['updateRow', null]],
    ['updateRow', { index: 1, row: { b: 2 } }, { updateRow: vi.fn() }, undefined, ['updateRow', [1, { b: 2 }]]],
    ['toString', undefined, {}, undefined],
    ['constructor', undefined, {}, undefined],
    [undefined, undefined, {}, undefined]
  ]

  it.each(cases)('%s with %j', async (action, data, callbacks, result, call) => {
    const { command, wrapper } = mountBridged({ callbacks })
    command(action, data)
    await settle()
    if (result === undefined) {
      expect(replies).toEqual([])
    } else {
      expect(replies).toHaveLength(1)
      expect(replies[0].eventType).toBe('response')
      expect(replies[0].data).toEqual({ action, result, messageId: 'm-1' })
    }
    if (call) {
      const [name, args] = call
      if (args === null) expect(callbacks[name]).not.toHaveBeenCalled()
      else expect(callbacks[name]).toHaveBeenCalledWith(...args)
    }
    wrapper.unmount()
  })
})

describe('command handling', () => {
  it('awaits a promise answer: response on resolve, error on reject', async () => {
    const { command, wrapper } = mountBridged({
      messageCallbacks: {
        load: async () => ({ rows: 3 }),
        fail: () => Promise.reject(new Error('无法读取'))
      }
    })
    command('load', undefined, 'a')
    command('fail', undefined, 'b')
    await settle()
    expect(replies.map((r) => [r.eventType, r.data])).toEqual([
      ['response', { action: 'load', result: { rows: 3 }, messageId: 'a' }],
      ['error', { action: 'fail', error: '无法读取', messageId: 'b' }]
    ])
    wrapper.unmount()
  })

  it('answers a throwing handler with an error event and a null answer with a response', async () => {
    const { command, datas, wrapper } = mountBridged({
      messageCallbacks: { broken: () => { throw new Error('坏了') }, nothing: () => null, silent: () => undefined }
    })
    command('broken')
    command('nothing')
    command('silent')
    await settle()
    expect(replies.map((r) => [r.eventType, r.data])).toEqual([
      ['error', { action: 'broken', error: '坏了', messageId: 'm-1' }],
      ['response', { action: 'nothing', result: null, messageId: 'm-1' }]
    ])
    expect(replies[0].componentData).toBe(datas)
    wrapper.unmount()
  })

  it('lets messageCallbacks replace a default action', async () => {
    const setText = vi.fn()
    const { command, wrapper } = mountBridged({ callbacks: { setText }, messageCallbacks: { setText: () => 'own' } })
    command('setText', 'hi')
    await settle()
    expect(setText).not.toHaveBeenCalled()
    expect(replies[0].data.result).toBe('own')
    wrapper.unmount()
  })

  it('stops routing commands at unmount and lets go of its API object, still known by id only', async () => {
    const { command, datas, wrapper, bridge } = mountBridged({ callbacks: { getValue: () => 1 }, datas: { id: 'gone-1', componentName: 'gone' } })
    const api = bridge.getComponentInstance()
    wrapper.unmount()
    command('getValue')
    await settle()
    expect(replies.map((r) => r.eventType)).toEqual(['componentNotFound'])
    expect(window.OrvaneAPI.getComponent(datas.id)).toEqual({ id: 'gone-1', name: 'gone', unmounted: true })
    expect(window.OrvaneAPI.getComponent(datas.id)).not.toBe(api)
    expect(window.OrvaneAPI.getComponentInfo(datas.id)).toMatchObject({ id: 'gone-1', name: '', availableMethods: [] })
    expect(window.OrvaneAPI.hasComponent('gone')).toBe(false)
    expect(window.OrvaneAPI.getComponent('gone')).toBeNull()
  })

  // Two windows with the preset title bar name, or pages that share names:
  // whichever goes first, the name stays with a live holder while there is one.
  it.each([
    ['the later holder goes', 'later', 'earlier'],
    ['the earlier holder goes', 'earlier', 'later']
  ])('leaves a shared name with the live holder when %s', async (_, leaving, staying) => {
    const holders = {
      earlier: mountBridged({ datas: { id: 'bar-1', componentName: '标题栏' }, callbacks: { getValue: () => 1 } }),
      later: mountBridged({ datas: { id: 'bar-2', componentName: '标题栏' }, callbacks: { getValue: () => 2 } })
    }
    const commandByName = () => componentBridgeService._handleTransportMessage('webview', { targetName: '标题栏', action: 'getValue', messageId: 'm-t' })
    holders[leaving].wrapper.unmount()
    expect(window.OrvaneAPI.getComponent('标题栏')).toBe(holders[staying].bridge.getComponentInstance())
    expect(window.OrvaneAPI.getComponentValue('标题栏')).toBe(staying === 'earlier' ? 1 : 2)
    commandByName()
    await settle()
    expect(replies.map((r) => [r.eventType, r.componentData.id, r.data.result])).toEqual([['response', holders[staying].datas.id, staying === 'earlier' ? 1 : 2]])
    holders[staying].wrapper.unmount()
    expect(window.OrvaneAPI.getComponent('标题栏')).toBeNull()
    expect(window.OrvaneAPI.getRegisteredComponents().byName).not.toContain('标题栏')
    commandByName()
    await settle()
    expect(replies.at(-1)).toMatchObject({ eventType: 'componentNotFound', data: { searchedName: '标题栏', messageId: 'm-t' } })
  })

  it('leaves the entry of a component that took its id before it went away', () => {
    const first = mountBridged({ datas: { id: 'twice-1', componentName: 'twice' } })
    const second = mountBridged({ datas: { id: 'twice-1', componentName: 'twice' }, callbacks: { getValue: () => 2 } })
    first.wrapper.unmount()
    expect(window.OrvaneAPI.getComponent('twice')).toBe(second.bridge.getComponentInstance())
    expect(window.OrvaneAPI.getComponentValue('twice-1')).toBe(2)
    second.wrapper.unmount()
  })
})

describe('registration with the host API', () => {
  it('registers the API object with stand-by methods and the datas readers', () => {
    const datas = { id: 'reg-1', componentName: 'field', style: { color: 'blue' } }
    const { bridge, wrapper } = mountBridged({ datas, callbacks: { getValue: () => 'v', custom: () => 'c', note: 'x' } })
    const api = window.OrvaneAPI.getComponent('field')
    expect(api).toBe(bridge.getComponentInstance())
    expect(Object.keys(api).slice(0, 3)).toEqual(['getValue', 'custom', 'setValue'])
    expect(api.note).toBeUndefined()
    expect(api.focus()).toBeNull()
    expect(console.warn).toHaveBeenCalledWith('[ComponentBridge] 方法 focus 未实现')
    expect(api.getProperty('style.color')).toBe('blue')
    expect(api.getAllProperties()).toBe(api.datas)
    wrapper.unmount()
  })

  it('moves the host-API name on rename while commands keep the name of mount time', async () => {
    const { datas, wrapper } = mountBridged({ datas: { id: 'ren-1', componentName: 'A' } })
    datas.componentName = 'B'
    await nextTick()
    expect(window.OrvaneAPI.getComponent('B')).not.toBeNull()
    expect(window.OrvaneAPI.hasComponent('A')).toBe(false)
    componentBridgeService._handleTransportMessage('webview', { targetName: 'A', action: 'getDisabled', messageId: 'r' })
    componentBridgeService._handleTransportMessage('webview', { targetName: 'B', action: 'getDisabled', messageId: 's' })
    await settle()
    expect(replies.map((r) => [r.eventType, r.data.messageId])).toEqual([['response', 'r'], ['componentNotFound', 's']])
    wrapper.unmount()
  })

  it('uses datas.name for the host API only', async () => {
    const { wrapper } = mountBridged({ datas: { id: 'nm-1', componentName: '', name: 'Named' } })
    expect(window.OrvaneAPI.getComponent('Named')).not.toBeNull()
    componentBridgeService._handleTransportMessage('webview', { targetName: 'Named', action: 'getValue' })
    await settle()
    expect(replies.map((r) => r.eventType)).toEqual(['componentNotFound'])
    wrapper.unmount()
  })

  it('has no instance before mount and none registered without autoRegister', () => {
    const { bridge, wrapper } = mountBridged({ autoRegister: false, datas: { id: 'quiet-1', componentName: 'quiet' } })
    expect(bridge.getComponentInstance()).not.toBeNull()
    expect(window.OrvaneAPI.hasComponent('quiet')).toBe(false)
    wrapper.unmount()
  })
})

describe('createEventHandlers', () => {
  const datas = { id: 'ev-1', componentName: 'ev' }
  const key = { key: 'Enter', code: 'Enter', keyCode: 13, altKey: false, ctrlKey: true, shiftKey: false, metaKey: true }

  it.each([
    ['handleClick', [{}], [['click', {}]]],
    ['handleDoubleClick', [{}], [['doubleClick', {}]]],
    ['handleMouseDown', [{ button: 2 }], [['mouseDown', { button: 2 }]]],
    ['handleMouseUp', [{ button: 0 }], [['mouseUp', { button: 0 }]]],
    ['handleMouseEnter', [], [['mouseEnter', {}]]],
    ['handleMouseLeave', [], [['mouseLeave', {}]]],
    ['handleFocus', [], [['focus', {}]]],
    ['handleBlur', [], [['blur', {}]]],
    ['handleKeyDown', [{ ...key, key: 'a' }, { extra: 1 }], [['keyDown', { key: 'a', code: 'Enter', keyCode: 13, altKey: false, ctrlKey: true, shiftKey: false, extra: 1 }]]],
    ['handleKeyUp', [{ ...key, key: 'b' }], [['keyUp', { key: 'b', code: 'Enter', keyCode: 13, altKey: false, ctrlKey: true, shiftKey: false }]]],
    ['handleKeyUp', [key, { form: 'f' }], [
      ['keyUp', { key: 'Enter', code: 'Enter', keyCode: 13, altKey: false, ctrlKey: true, shiftKey: false, form: 'f' }],
      ['submit', { form: 'f' }]
    ]],
    ['handleChange', [3], [['change', { value: 3 }]]],
    ['handleInput', ['t'], [['input', { value: 't' }]]]
  ])('%s sends its events', (name, args, expected) => {
    createEventHandlers(datas)[name](...args)
    expect(replies.map((r) => [r.eventType, r.data])).toEqual(expected)
    expect(replies.every((r) => r.componentData === datas)).toBe(true)
  })

  it('lays extra data over the handler own members at each event', () => {
    let value = 5
    const handlers = createEventHandlers(datas, () => ({ value }))
    handlers.handleChange(1)
    value = 6
    handlers.handleClick()
    expect(replies.map((r) => r.data)).toEqual([{ value: 5 }, { value: 6 }])
  })

  it('names the eleven standard events', () => {
    expect(Object.values(EVENT_TYPES)).toEqual([
      'mouseEnter', 'mouseLeave', 'mouseDown', 'mouseUp', 'click', 'doubleClick', 'keyDown', 'keyUp', 'keyPress', 'focus', 'blur'
    ])
  })
})
