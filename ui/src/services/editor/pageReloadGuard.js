// The guard of the editor's page against a reload: the host lets no load of
// the page through once it is shown, and hands the reload the user picks
// from the page's menu to the page instead, which asks the one question about
// unsaved work first and reloads itself only when the user agrees. While the
// page listens, the host refuses every reload (a frame's script, say); the
// page stops listening before it reloads, which is its consent.
import { isNativeAvailable, listen } from '../host/hostBridge.js'
import { confirmUnsavedChanges } from './unsavedChangesGuard.js'

export const RELOAD_REQUESTED_EVENT = 'window-reload-requested'

export function createPageReloadGuard({ native = isNativeAvailable, confirm = confirmUnsavedChanges, reload = () => window.location.reload() } = {}) {
  let unlisten = null
  let asking = null

  async function reloadWhenAgreed() {
    if ((await confirm()) === 'cancelled') return false
    await stop()
    reload()
    return true
  }

  // One question at a time: a second request while the box is open joins it.
  function requestReload() {
    asking ??= reloadWhenAgreed().finally(() => { asking = null })
    return asking
  }

  async function start() {
    if (!native() || unlisten) return
    unlisten = await listen(RELOAD_REQUESTED_EVENT, () => {
      requestReload().catch((error) => console.error('重新加载页面失败:', error))
    })
  }

  async function stop() {
    const stopListening = unlisten
    unlisten = null
    await stopListening?.()
  }

  return { start, stop, requestReload }
}

export const pageReloadGuard = createPageReloadGuard()
