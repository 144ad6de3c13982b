import { describe, it, expect, beforeEach, afterAll, vi } from 'vitest'

import 'fake-indexeddb/auto'

import { ThemeService, ThemeType, themeService } from '@/services/editor/ThemeService.js'
import { memoryStore } from '../support/memoryStore.js'

// The module's own instance reads the store on import; its log must land
// before the file's environment closes.
afterAll(() => themeService.ready)

describe('ThemeService', () => {
  beforeEach(() => {
    localStorage.clear()
    document.documentElement.className = ''
  })

  it.each([
    ['a stored dark theme', { appTheme: 'dark' }, null, 'dark'],
    ['a stored light theme', { appTheme: 'light' }, null, 'light'],
    ['an invalid stored theme', { appTheme: 'blue' }, null, 'light'],
    ['nothing stored', {}, null, 'light'],
    ['an invalid old theme', {}, 'blue', 'light']
  ])('starts from %s', async (_, stored, legacy, expected) => {
    if (legacy) localStorage.setItem('app-theme', legacy)
    const service = new ThemeService(memoryStore(stored))
    await service.ready
    expect(service.currentTheme.value).toBe(expected)
    expect(document.documentElement.classList.contains('dark')).toBe(expected === 'dark')
  })

  it('moves the old local-storage theme into the key-value store', async () => {
    localStorage.setItem('app-theme', 'dark')
    const store = memoryStore()
    const service = new ThemeService(store)
    await service.ready
    expect(service.currentTheme.value).toBe(ThemeType.DARK)
    expect(store.data.get('appTheme')).toBe('dark')
    expect(localStorage.getItem('app-theme')).toBeNull()
    expect(document.documentElement.style.getPropertyValue('--bg-color')).toBe('#1a1a1a')
  })
})

describe('theme changes', () => {
  it('toggles, saves every change and refuses an unknown theme', async () => {
    const store = memoryStore()
    const service = new ThemeService(store)
    await service.ready
    service.toggleTheme()
    expect(service.currentTheme.value).toBe('dark')
    expect(store.data.get('appTheme')).toBe('dark')
    expect(document.documentElement.classList.contains('dark')).toBe(true)

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    service.setTheme('blue')
    expect(service.currentTheme.value).toBe('dark')
    expect(warn).toHaveBeenCalledWith('[ThemeService] 无效的主题类型:', 'blue')
    warn.mockRestore()

    service.setTheme('light')
    expect(store.data.get('appTheme')).toBe('light')
    expect(document.documentElement.classList.contains('dark')).toBe(false)
    expect(document.documentElement.style.getPropertyValue('--text-color')).toBe('#000000')
  })

  it('falls back to light when the store cannot be read', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const service = new ThemeService({ getItem: () => Promise.reject(new Error('Failed to get item: appTheme')), setItem: async () => {} })
    expect(await service.ready).toBe('light')
    expect(warn).toHaveBeenCalledWith('[ThemeService] 初始化主题失败，使用默认主题:', expect.any(Error))
    warn.mockRestore()
  })
})
