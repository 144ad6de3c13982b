// The remembered sign-in name. It never holds a password: an older entry
// that does is rewritten without it as soon as it is read.
export const REMEMBER_ME_KEY = 'orvane_remember_me'
export const SAVED_CREDENTIALS_KEY = 'orvane_saved_credentials'

export function loadRememberedName(storage = localStorage) {
  if (storage.getItem(REMEMBER_ME_KEY) !== 'true') return null
  const saved = storage.getItem(SAVED_CREDENTIALS_KEY)
  if (saved === null) return { username: '' }
  try {
    const entry = JSON.parse(saved)
    const username = typeof entry?.username === 'string' ? entry.username : ''
    if (entry && Object.hasOwn(entry, 'password')) storage.setItem(SAVED_CREDENTIALS_KEY, JSON.stringify({ username }))
    return { username }
  } catch (error) {
    console.error('加载保存的登录凭据失败:', error.message)
    forgetSignIn(storage)
    return null
  }
}

export function rememberName(username, storage = localStorage) {
  storage.setItem(SAVED_CREDENTIALS_KEY, JSON.stringify({ username }))
  storage.setItem(REMEMBER_ME_KEY, 'true')
}

export function forgetSignIn(storage = localStorage) {
  storage.removeItem(SAVED_CREDENTIALS_KEY)
  storage.removeItem(REMEMBER_ME_KEY)
}
