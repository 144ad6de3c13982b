import { describe, it, expect, vi } from 'vitest'
import { parseIconValue, assignOwnKeys, createEventHandlers } from '@/composables/useComponentBridge'
import service from '@/services/bridge/ComponentBridgeService'
import { uniqueValue, moveEntry, checkChoiceOptions } from '@/components/library/shared/optionList.js'

describe('icon values', () => {
  it.each([
    ['', null],
    [undefined, null],
    [42, null],
    ['Search', { name: 'Search', color: '' }],
    ['Search|#ff4757', { name: 'Search', color: '#ff4757' }],
    ['Delete|', { name: 'Delete', color: '' }],
    ['element-icon-Edit|#52c41a', { name: 'Edit', color: '#52c41a' }],
    ['element-icon-Edit', { name: 'Edit', color: '' }],
    ['Edit|rgb(1, 2, 3)|x', { name: 'Edit', color: 'rgb(1, 2, 3)|x' }],
    ['|#fff', null]
  ])('%j', (value, expected) => {
    expect(parseIconValue(value)).toEqual(expected)
  })
})

describe('a host style patch', () => {
  it.each([
    ['sets own keys only', { linkText: 'b', color: 'red' }, { id: 'link-1', linkText: 'b' }],
    ['never the id', { id: 'other', linkText: 'c' }, { id: 'link-1', linkText: 'c' }],
    ['ignores inherited names', JSON.parse('{"__proto__": {"polluted": 1}, "toString": 1}'), { id: 'link-1', linkText: 'a' }],
    ['ignores null', null, { id: 'link-1', linkText: 'a' }],
    ['ignores a text', 'linkText', { id: 'link-1', linkText: 'a' }]
  ])('%s', (_, patch, expected) => {
    const datas = { id: 'link-1', linkText: 'a' }
    assignOwnKeys(datas, patch)
    expect(datas).toEqual(expected)
    expect({}.polluted).toBeUndefined()
  })
})

describe('option lists', () => {
  const list = [{ value: 'a' }, { value: 'b' }, { value: 'b_1' }, { value: 'c' }]
  it.each([
    ['a value no other entry has', 3, 'd', 'd'],
    ['its own value', 0, 'a', 'a'],
    ['a taken value', 0, 'c', 'c_1'],
    ['a value whose first suffix is taken too', 3, 'b', 'b_2']
  ])('keeps values unique: %s', (_, index, value, expected) => {
    expect(uniqueValue(list, index, value)).toBe(expected)
  })

  it('moves entries within the list only', () => {
    const entries = ['x', 'y', 'z']
    moveEntry(entries, 0, -1)
    moveEntry(entries, 2, 1)
    expect(entries).toEqual(['x', 'y', 'z'])
    moveEntry(entries, 1, -1)
    expect(entries).toEqual(['y', 'x', 'z'])
  })

  it.each([
    [[], '至少需要一个选项'],
    [[{ label: ' ', value: '1' }], '所有选项都必须填写标签和值'],
    [[{ label: 'a', value: '' }], '所有选项都必须填写标签和值'],
    [[{ label: 'a', value: '1' }], '']
  ])('checks %j', (options, error) => {
    expect(checkChoiceOptions(options)).toBe(error)
  })
})

describe('what the event handlers write to the console', () => {
  it('holds no key, value or command data', async () => {
    const lines = []
    for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation((...args) => lines.push(JSON.stringify(args)))
    service.transports = new Map([['webview', { isConnected: () => true, send: async () => {} }]])
    const handlers = createEventHandlers({ id: 'input-1', type: 'password' }, () => ({ value: 'hunter2' }))
    handlers.handleKeyDown({ key: 'h' })
    handlers.handleKeyUp({ key: 'Enter' })
    handlers.handleInput('hunter2')
    handlers.handleChange('hunter2')
    service._handleTransportMessage('webview', { type: 'Orvane_Command', targetId: 'nobody', action: 'setValue', data: 'hunter2' })
    await new Promise((resolve) => setTimeout(resolve, 0))
    vi.restoreAllMocks()
    expect(lines.length).toBeGreaterThan(0)
    expect(lines.join('\n')).not.toMatch(/hunter2|"h"/)
  })
})
