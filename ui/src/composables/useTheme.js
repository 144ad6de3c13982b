import { computed } from 'vue'
import { themeService, ThemeType } from '@/services/editor/ThemeService.js'

export function useTheme() {
  return {
    isDarkMode: computed(() => themeService.currentTheme.value === ThemeType.DARK),
    currentTheme: themeService.currentTheme,
    toggleTheme: () => themeService.toggleTheme(),
    setTheme: (theme) => themeService.setTheme(theme),
    ThemeType
  }
}
