import { envManager } from '@/utils/envManager.js'
import { indexedDBStorage } from '@/services/project/indexedDBStorage.js'

const DONT_SHOW_KEY = 'dontShowWelcome'
const LEGACY_DONT_SHOW_KEY = 'orvane_dontShowWelcome'

export async function shouldShowWelcomeDialog({ env = envManager, storage = indexedDBStorage } = {}) {
  try {
    if (!env.getUserExperienceConfig().showWelcomeDialog) return false
    if ((await storage.getItem(DONT_SHOW_KEY)) === true) return false
    if (localStorage.getItem(LEGACY_DONT_SHOW_KEY) === 'true') {
      await storage.setItem(DONT_SHOW_KEY, true)
      localStorage.removeItem(LEGACY_DONT_SHOW_KEY)
      return false
    }
    return true
  } catch (error) {
    console.warn('[WelcomeDialog] 检查显示设置失败:', error)
    return true
  }
}

export function rememberDontShowWelcome(storage = indexedDBStorage) {
  return storage.setItem(DONT_SHOW_KEY, true)
}
