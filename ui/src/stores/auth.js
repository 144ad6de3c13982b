// The signed-in account as the browser-side store keeps it; empty when nobody
// is signed in.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { indexedDBStorage } from '@/services/indexedDBStorage.js'
import { USER_INFO_KEY } from '@/services/authKeys.js'

function userOf(stored) {
  if (typeof stored !== 'string') return stored && typeof stored === 'object' ? stored : null
  try {
    return JSON.parse(stored)
  } catch {
    return null
  }
}

export const useAuthStore = defineStore('auth', () => {
  const user = ref(null)

  async function loadUser() {
    try {
      user.value = userOf(await indexedDBStorage.getItem(USER_INFO_KEY))
    } catch (error) {
      console.error('[Auth] 读取用户信息失败:', error.message)
      user.value = null
    }
    return user.value
  }

  return { user, loadUser }
})
