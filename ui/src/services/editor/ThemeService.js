import { ref, watch } from 'vue'
import { indexedDBStorage } from '../project/indexedDBStorage.js'

export const ThemeType = Object.freeze({ LIGHT: 'light', DARK: 'dark' })

const THEME_KEY = 'appTheme'
const LEGACY_THEME_KEY = 'app-theme'
const THEME_COLOURS = {
  [ThemeType.LIGHT]: { '--bg-color': '#ffffff', '--text-color': '#000000' },
  [ThemeType.DARK]: { '--bg-color': '#1a1a1a', '--text-color': '#ffffff' }
}

const isTheme = (value) => value === ThemeType.LIGHT || value === ThemeType.DARK

export class ThemeService {
  // storage: the key-value store ({getItem, setItem} returning promises)
  constructor(storage) {
    this.storage = storage
    this.currentTheme = ref(ThemeType.LIGHT)
    watch(this.currentTheme, (theme) => {
      this.applyTheme(theme)
      this.saveTheme(theme)
    }, { flush: 'sync' })
    this.ready = this.initTheme()
  }

  async initTheme() {
    const theme = await this.readStoredTheme()
    this.currentTheme.value = theme
    this.applyTheme(theme)
    return theme
  }

  async readStoredTheme() {
    try {
      const stored = await this.storage.getItem(THEME_KEY)
      if (isTheme(stored)) {
        console.log('[ThemeService] 从持久化存储加载主题:', stored)
        return stored
      }
      const legacy = localStorage.getItem(LEGACY_THEME_KEY)
      if (isTheme(legacy)) {
        await this.storage.setItem(THEME_KEY, legacy)
        localStorage.removeItem(LEGACY_THEME_KEY)
        console.log('[ThemeService] 主题已从localStorage迁移:', legacy)
        return legacy
      }
      console.log('[ThemeService] 使用默认主题:', ThemeType.LIGHT)
    } catch (error) {
      console.warn('[ThemeService] 初始化主题失败，使用默认主题:', error)
    }
    return ThemeType.LIGHT
  }

  applyTheme(theme) {
    const root = document.documentElement
    const dark = theme === ThemeType.DARK
    root.classList.toggle('dark', dark)
    for (const [name, value] of Object.entries(THEME_COLOURS[dark ? ThemeType.DARK : ThemeType.LIGHT])) {
      root.style.setProperty(name, value)
    }
    console.log('[ThemeService] 应用主题:', theme)
  }

  async saveTheme(theme) {
    try {
      await this.storage.setItem(THEME_KEY, theme)
      console.log('[ThemeService] 主题已保存到持久化存储:', theme)
    } catch (error) {
      console.error('[ThemeService] 保存主题失败:', error)
    }
  }

  toggleTheme() {
    const next = this.currentTheme.value === ThemeType.DARK ? ThemeType.LIGHT : ThemeType.DARK
    console.log('[ThemeService] 切换主题到:', next)
    this.currentTheme.value = next
  }

  setTheme(theme) {
    if (!isTheme(theme)) {
      console.warn('[ThemeService] 无效的主题类型:', theme)
      return
    }
    this.currentTheme.value = theme
  }
}

export const themeService = new ThemeService(indexedDBStorage)
