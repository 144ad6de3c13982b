import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { once } from 'node:events'
import { WebSocket as NodeWebSocket, WebSocketServer } from 'ws'
import { TransportAdapterFactory } from '@/services/bridge/TransportAdapter.ts'
import { ComponentBridgeService } from '@/services/bridge/ComponentBridgeService'
import { freePort, waitFor } from '../../e2e/support/ports.js'

// A host's WebSocket server on the loopback address that can go away and come
// back on the same port; it counts the connections it took and the frames it got.
function hostServer(port) {
  const host = { port, server: null, connections: 0, frames: [] }
  host.start = async () => {
    host.server = new WebSocketServer({ host: '127.0.0.1', port })
    host.server.on('connection', (socket) => {
      host.connections += 1
      socket.on('message', (data) => host.frames.push(JSON.parse(String(data))))
    })
    await once(host.server, 'listening')
  }
  host.stop = async () => {
    for (const client of host.server.clients) client.terminate()
    await new Promise((resolve) => host.server.close(resolve))
  }
  return host
}

const quick = { timeout: 10000, interval: 10 }

let host
beforeEach(async () => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  vi.stubGlobal('WebSocket', NodeWebSocket)
  host = hostServer(await freePort())
  await host.start()
})
afterEach(async () => {
  await host.stop()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('a WebSocket host that goes away and comes back', () => {
  it('is found again after the quick attempts, at the slow interval, until the transport is disabled', async () => {
    const adapter = TransportAdapterFactory.createWebSocketAdapter({ port: host.port, reconnectDelayMs: 5, slowReconnectDelayMs: 40 })
    await adapter.initialize()
    await host.stop()
    // past the five quick attempts, the transport goes on trying
    await waitFor(() => adapter.reconnectAttempts > adapter.maxReconnectAttempts + 1, { ...quick, what: 'slow attempts' })
    await host.start()
    await waitFor(() => adapter.isConnected(), { ...quick, what: 'the connection to come back' })
    await adapter.send({ type: 'Orvane_Event', eventType: 'click' })
    await waitFor(() => host.frames.length === 1, { ...quick, what: 'the event' })
    expect(adapter.reconnectAttempts).toBe(0)

    await host.stop()
    await waitFor(() => adapter.reconnectInterval !== null, { ...quick, what: 'a pending attempt' })
    await adapter.disconnect()
    expect(adapter.reconnectInterval).toBe(null)
    expect(adapter.client).toBe(null)
    await host.start()
  })
})

describe('the bridge service over WebSocket', () => {
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0))
  let service
  beforeEach(async () => {
    service = new ComponentBridgeService()
    await flush()
    service.transports = new Map()
  })
  afterEach(async () => {
    await service.disableWebSocketTransport()
  })

  it('shares one connection between overlapping enables, and a disable leaves none', async () => {
    const [first, second] = await Promise.all([service.enableWebSocketTransport(host.port), service.enableWebSocketTransport(host.port)])
    expect(first.success && second.success).toBe(true)
    expect(host.connections).toBe(1)
    expect(await service.disableWebSocketTransport()).toMatchObject({ wasRunning: true })
    await waitFor(() => host.server.clients.size === 0, { ...quick, what: 'the connection to close' })
    expect(service.getTransportStatus()).toEqual({})
  })

  it('an enable before the host has started answers that it waits, and connects once the host starts', async () => {
    await host.stop()
    const answer = await service.enableWebSocketTransport(host.port)
    expect(answer).toMatchObject({ success: true, connected: false, waitingForHost: true })
    expect(service.getTransportStatus()).toEqual({ websocket: false })
    await host.start()
    await waitFor(() => service.getTransportStatus().websocket === true, { timeout: 30000, interval: 20, what: 'the connection to the late host' })
    service.sendMessage('click', { id: 'button-1', type: 'button', componentName: 'ok' })
    await waitFor(() => host.frames.length === 1, { ...quick, what: 'the event to reach the host' })
    expect(host.connections).toBe(1)
  })

  it('a disable while the first connection is still being made stops it', async () => {
    const enabling = service.enableWebSocketTransport(host.port)
    expect(await service.disableWebSocketTransport()).toMatchObject({ wasRunning: true })
    expect((await enabling).success).toBe(false)
    expect(service.transports.has('websocket')).toBe(false)
    await waitFor(() => host.server.clients.size === 0, { ...quick, what: 'no connection left' })
  })

  it('a component event while the host is away starts no connection; the schedule finds the host for the later ones', async () => {
    await service.enableWebSocketTransport(host.port)
    const adapter = service.transports.get('websocket')
    // the schedule's slow attempt comes only when the test makes it
    adapter.reconnectDelayMs = 5
    adapter.slowReconnectDelayMs = 600000
    await host.stop()
    await waitFor(() => adapter.reconnectAttempts > adapter.maxReconnectAttempts, { ...quick, what: 'the quick attempts to pass' })
    await host.start()
    const button = { id: 'button-1', type: 'button', componentName: 'ok' }
    service.sendMessage('click', button, { n: 1 })
    await adapter.connect()
    service.sendMessage('click', button, { n: 2 })
    await waitFor(() => host.frames.length > 0, { ...quick, what: 'the event to reach the host' })
    expect(host.frames.map((frame) => frame.data.n)).toEqual([2])
    expect(host.frames[0]).toMatchObject({ type: 'Orvane_Event', eventType: 'click', componentId: 'button-1' })
  })
})
