import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { containerManager as cm, eventBus } from '@/utils/containerManager.js'

let events
const record = (type, payload) => events.push([type, payload])

beforeEach(() => {
  events = []
  eventBus.on('*', record)
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  eventBus.off('*', record)
  for (const id of [...cm.containers.keys()]) cm.unregisterContainer(id)
  vi.restoreAllMocks()
})

const names = () => events.map(([type]) => type)

describe('container registration', () => {
  it('gives a container without section names one active section "default"', () => {
    const unregister = cm.registerContainer('card1')
    expect(cm.getActiveSection('card1')).toBe('default')
    expect(cm.getContainerComponents('card1')).toEqual({ default: [] })
    expect(events).toEqual([['container:registered', { containerId: 'card1', sectionIds: ['default'] }]])
    unregister()
    expect(cm.getActiveSection('card1')).toBeNull()
    expect(events[1]).toEqual(['container:unregistered', { containerId: 'card1' }])
  })

  it('makes the first named section active, and "default" for an empty list', () => {
    cm.registerContainer('tabs1', ['tabs1-a', 'tabs1-b'])
    expect(cm.getActiveSection('tabs1')).toBe('tabs1-a')
    cm.registerContainer('empty', [])
    expect(cm.getActiveSection('empty')).toBe('default')
    expect(cm.addToContainer('x', 'empty')).toBe(false)
  })

  it('refuses an empty id without throwing', () => {
    expect(cm.registerContainer('')).toBeUndefined()
    expect(cm.addToContainer('', 'c')).toBe(false)
    expect(cm.clearContainer('')).toBe(false)
    expect(events).toEqual([])
    expect(console.warn.mock.calls.every(([text]) => text.startsWith('[ContainerManager]'))).toBe(true)
  })

  it('drops memberships on unregistering without per-component events', () => {
    cm.registerContainer('c')
    cm.addToContainer('a', 'c')
    events = []
    cm.unregisterContainer('c')
    cm.unregisterContainer('c')
    expect(names()).toEqual(['container:unregistered'])
    expect(cm.findComponentContainer('a')).toBeNull()
  })
})

describe('membership', () => {
  beforeEach(() => {
    cm.registerContainer('left', ['l1', 'l2'])
    cm.registerContainer('right')
    events = []
  })

  it('adds into the active section by default and stamps the event', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1234)
    expect(cm.addToContainer('a', 'left')).toBe(true)
    expect(events).toEqual([['container:componentAdded', { componentId: 'a', containerId: 'left', sectionId: 'l1', timestamp: 1234 }]])
    expect(cm.findComponentContainer('a')).toEqual({ containerId: 'left', sectionId: 'l1' })
  })

  it('moves a member elsewhere with a removal first', () => {
    cm.addToContainer('a', 'left', 'l2')
    cm.addToContainer('a', 'right')
    expect(names()).toEqual(['container:componentAdded', 'container:componentRemoved', 'container:componentAdded'])
    expect(events[1][1]).toEqual({ componentId: 'a', containerId: 'left', sectionId: 'l2' })
    expect(cm.getSectionComponents('left', 'l2')).toEqual([])
    expect(cm.getSectionComponents('right', 'default')).toEqual(['a'])
  })

  it.each([
    ['an unregistered container', ['a', 'nowhere']],
    ['a section the container lacks', ['a', 'left', 'l9']]
  ])('refuses %s', (_, args) => {
    expect(cm.addToContainer(...args)).toBe(false)
    expect(events).toEqual([])
    expect(cm.findComponentContainer('a')).toBeNull()
  })

  it('keeps sections in insertion order', () => {
    for (const id of ['c', 'a', 'b']) cm.addToContainer(id, 'left', 'l2')
    expect(cm.getContainerComponents('left')).toEqual({ l1: [], l2: ['c', 'a', 'b'] })
    expect(cm.getSectionComponents('left', 'l3')).toBeNull()
    expect(cm.getSectionComponents('nowhere', 'l1')).toBeNull()
  })

  it('removes a member once and keeps a membership whose container is gone', () => {
    cm.addToContainer('a', 'left')
    expect(cm.removeFromContainer('a')).toBe(true)
    expect(cm.removeFromContainer('a')).toBe(false)
    cm.addToContainer('b', 'right')
    cm.registerContainer('right', ['other'])
    events = []
    expect(cm.removeFromContainer('b')).toBe(false)
    expect(cm.findComponentContainer('b')).toEqual({ containerId: 'right', sectionId: 'default' })
    expect(events).toEqual([])
  })

  it('clears every member with an event each and keeps the sections', () => {
    cm.addToContainer('a', 'left', 'l1')
    cm.addToContainer('b', 'left', 'l2')
    events = []
    expect(cm.clearContainer('left')).toBe(true)
    expect(events).toEqual([
      ['container:componentRemoved', { componentId: 'a', containerId: 'left', sectionId: 'l1' }],
      ['container:componentRemoved', { componentId: 'b', containerId: 'left', sectionId: 'l2' }]
    ])
    expect(cm.getContainerComponents('left')).toEqual({ l1: [], l2: [] })
    expect(cm.findComponentContainer('a')).toBeNull()
    expect(cm.clearContainer('nowhere')).toBe(false)
  })

  it('switches the active section only to one the container has', () => {
    expect(cm.setActiveSection('left', 'l2')).toBe(true)
    expect(cm.setActiveSection('left', 'l9')).toBe(false)
    expect(cm.setActiveSection('nowhere', 'l1')).toBe(false)
    expect(cm.getActiveSection('left')).toBe('l2')
    expect(events).toEqual([['container:activeSectionChanged', { containerId: 'left', sectionId: 'l2' }]])
    cm.addToContainer('a', 'left')
    expect(cm.findComponentContainer('a').sectionId).toBe('l2')
  })
})

describe('event bus', () => {
  it('runs a once handler a single time and lets it be cancelled before', () => {
    const first = vi.fn()
    const cancelled = vi.fn()
    eventBus.once('ping', first)
    eventBus.once('ping', cancelled)()
    eventBus.emit('ping', 1)
    eventBus.emit('ping', 2)
    expect(first.mock.calls).toEqual([[1]])
    expect(cancelled).not.toHaveBeenCalled()
  })

  it('puts the extra members and a timestamp into container and component events', () => {
    vi.spyOn(Date, 'now').mockReturnValue(7)
    eventBus.emitContainerEvent('x', 'c1', { sectionId: 's' })
    eventBus.emitComponentEvent('y', 'n1')
    expect(events).toEqual([['x', { containerId: 'c1', sectionId: 's', timestamp: 7 }], ['y', { componentId: 'n1', timestamp: 7 }]])
  })
})
