import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { createPageReloadGuard, RELOAD_REQUESTED_EVENT } from '@/services/editor/pageReloadGuard.js'

describe('the page reload guard under the host', () => {
  let handlers
  beforeEach(() => {
    handlers = new Map()
    let next = 1
    window.__ORVANE_INTERNALS__ = {
      invoke: vi.fn(async (cmd, args) => (cmd === 'plugin:event|listen' ? args.event : null)),
      transformCallback: (fn) => { const id = next++; handlers.set(id, fn); return id },
      unregisterCallback: (id) => handlers.delete(id)
    }
  })
  afterEach(() => { delete window.__ORVANE_INTERNALS__ })

  it('listens for the reload the host hands over while started, and asks then', async () => {
    const confirm = vi.fn(async () => 'cancelled')
    const guard = createPageReloadGuard({ confirm, reload: vi.fn() })
    await guard.start()
    expect(window.__ORVANE_INTERNALS__.invoke).toHaveBeenCalledWith('plugin:event|listen', expect.objectContaining({ event: RELOAD_REQUESTED_EVENT }))
    const [request] = handlers.values()
    request({ event: RELOAD_REQUESTED_EVENT, payload: null })
    await vi.waitFor(() => expect(confirm).toHaveBeenCalledTimes(1))
    await guard.stop()
    expect(handlers.size).toBe(0)
  })

  it.each([
    ['cancelled', false],
    ['discarded', true],
    ['saved', true]
  ])('answered %s, the page reloads: %s', async (answer, reloads) => {
    const reload = vi.fn()
    const guard = createPageReloadGuard({ confirm: async () => answer, reload })
    expect(await guard.requestReload()).toBe(reloads)
    expect(reload).toHaveBeenCalledTimes(reloads ? 1 : 0)
  })

  it.each([
    ['cancelled', 1],
    ['discarded', 0]
  ])('answered %s, the page still guards its reloads: %s listener', async (answer, listeners) => {
    // the host lets a reload through only once the page no longer listens
    const reload = vi.fn(() => expect(handlers.size).toBe(0))
    const guard = createPageReloadGuard({ confirm: async () => answer, reload })
    await guard.start()
    await guard.requestReload()
    expect(handlers.size).toBe(listeners)
    expect(window.__ORVANE_INTERNALS__.invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:event|unlisten')).toHaveLength(1 - listeners)
    await guard.stop()
  })

  it('asks once for requests that come while the question is open', async () => {
    let answer
    const confirm = vi.fn(() => new Promise((resolve) => { answer = resolve }))
    const reload = vi.fn()
    const guard = createPageReloadGuard({ confirm, reload })
    const first = guard.requestReload()
    const second = guard.requestReload()
    answer('discarded')
    expect(await first).toBe(true)
    expect(await second).toBe(true)
    expect(confirm).toHaveBeenCalledTimes(1)
    expect(reload).toHaveBeenCalledTimes(1)
  })
})
