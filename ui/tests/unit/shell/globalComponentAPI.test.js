import 'fake-indexeddb/auto'
import { describe, it, expect, beforeAll, afterEach, vi } from 'vitest'
import { registerGlobalComponentAPI } from '@/services/bridge/globalComponentAPI.js'
import componentBridgeService from '@/services/bridge/ComponentBridgeService.js'
import * as vue from 'vue'

beforeAll(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  registerGlobalComponentAPI()
})
afterEach(() => vi.restoreAllMocks())

describe('window.Orvane', () => {
  it('hands user-made components the Vue functions and the bridge', () => {
    for (const name of ['ref', 'reactive', 'computed', 'watch', 'toRef', 'toRefs', 'nextTick', 'onMounted', 'onUnmounted',
      'onBeforeMount', 'onBeforeUnmount', 'onActivated', 'onDeactivated', 'onUpdated']) {
      expect(window.Orvane[name], name).toBe(vue[name])
    }
    expect(window.Orvane).toMatchObject({ version: '1.0.0', isCustomComponent: true })
    expect(Object.keys(window.OrvaneBridge).sort()).toEqual(['createEventHandlers', 'useComponentBridge'])
    for (const name of ['autoComponentLoader', 'componentManager', 'componentDatabaseService', 'vueProjectFileUtils', 'vueProjectComponentProcessor']) expect(window[name], name).toBeTruthy()
  })

  it('lists the same transports as the bridge itself', () => {
    expect(window.Orvane.getAvailableTransports()).toEqual(window.OrvaneAPI.getAvailableTransports())
  })

  it.each([
    ['enableWebSocket', 'enableWebSocketTransport', 'error', '[OrvaneAPI] 启用WebSocket失败:', { success: false, error: '端口被占用' }],
    ['disableWebSocket', 'disableWebSocketTransport', 'error', '[OrvaneAPI] 禁用WebSocket失败:', { success: false }],
    ['getTransportStatus', 'getTransportStatus', 'warn', '[OrvaneAPI] 获取传输状态失败:', { websocket: false, webview: false }]
  ])('%s answers a failure object instead of throwing', async (member, method, level, text, answer) => {
    vi.spyOn(componentBridgeService, method).mockImplementation(() => { throw new Error('端口被占用') })
    const logged = vi.spyOn(console, level).mockImplementation(() => {})
    expect(await window.Orvane[member]()).toEqual(answer)
    expect(logged).toHaveBeenCalledWith(text, expect.any(Error))
  })

  it('gives user-made components a store that refuses the sign-in keys', async () => {
    await window.Orvane.persistentStorage.setItem('colour', 'red')
    expect(await window.Orvane.persistentStorage.getItem('colour')).toBe('red')
    await expect(window.Orvane.persistentStorage.getItem('access_token')).rejects.toThrow()
  })
})
