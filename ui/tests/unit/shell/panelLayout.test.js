import { describe, it, expect, beforeEach, vi } from 'vitest'
import { resizedLeftWidth, resizedRightWidth } from '@/utils/panelLayout.js'
import { usePanelWidths } from '@/composables/usePanelWidths.js'
import { memoryStore } from '../support/memoryStore.js'


describe('panel width clamps', () => {
  it.each([
    // side, width, delta, expected
    ['left', 220, 400, 500],
    ['left', 220, -50, 220],
    ['left', 300, 25, 325],
    ['right', 250, -400, 500],
    ['right', 250, 50, 250],
    ['right', 300, 20, 280]
  ])('%s panel %i moved by %i is %i', (side, width, delta, expected) => {
    const resize = side === 'left' ? resizedLeftWidth : resizedRightWidth
    expect(resize(width, delta)).toBe(expected)
  })
})

describe('stored panel widths', () => {
  beforeEach(() => localStorage.clear())

  it('stores a clamped width and restores it on the next start', async () => {
    const store = memoryStore()
    const first = usePanelWidths(store)
    await first.resizeLeft(400)
    expect(first.leftWidth.value).toBe(500)
    expect(store.data.get('leftPanelWidth')).toBe(500)

    const next = usePanelWidths(store)
    await next.loadPanelWidths()
    expect(next.leftWidth.value).toBe(500)
    expect(next.rightWidth.value).toBe(250)
  })

  it('moves old local-storage widths into the store', async () => {
    localStorage.setItem('orvane_rightPanelWidth', '320')
    const store = memoryStore({ leftPanelWidth: 300 })
    const widths = usePanelWidths(store)
    await widths.loadPanelWidths()
    expect([widths.leftWidth.value, widths.rightWidth.value]).toEqual([300, 320])
    expect(store.data.get('rightPanelWidth')).toBe(320)
    expect(localStorage.getItem('orvane_rightPanelWidth')).toBeNull()
  })

  it.each([['a text', 'wide'], ['an object', { width: 300 }], ['not a number', Number.NaN]])('a stored width that is %s gives the default', async (_, stored) => {
    const widths = usePanelWidths(memoryStore({ leftPanelWidth: stored, rightPanelWidth: 300 }))
    await widths.loadPanelWidths()
    expect([widths.leftWidth.value, widths.rightWidth.value]).toEqual([220, 300])
  })

  it('logs a failed write and keeps the new width', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const widths = usePanelWidths({ getItem: async () => null, setItem: () => Promise.reject(new Error('Failed to store item: rightPanelWidth')) })
    await widths.resizeRight(-30)
    expect(widths.rightWidth.value).toBe(280)
    expect(error).toHaveBeenCalledWith('[App] 保存右侧面板宽度失败:', expect.any(Error))
    error.mockRestore()
  })
})
