// The one question asked before unsaved work would be gone, and the guard of
// the program's window that asks it before the window closes.
import { ElMessageBox } from 'element-plus'
import { projectSaveLoadService } from '../project/projectSaveLoadService.js'
import { listen } from '../host/hostBridge.js'
import { getCurrentHostWindow } from '../host/hostWindow.js'

export const CLOSE_REQUESTED_EVENT = 'window-close-requested'

// "保存" → 'save', "不保存" → 'discard', the box's close icon or Escape → 'close'.
export async function askToSave(messageBox = ElMessageBox) {
  try {
    await messageBox.confirm('当前项目有未保存的更改，是否保存？', '保存确认', {
      confirmButtonText: '保存',
      cancelButtonText: '不保存',
      type: 'warning',
      distinguishCancelAndClose: true
    })
    return 'save'
  } catch (action) {
    return action === 'cancel' ? 'discard' : 'close'
  }
}

// 'saved' when nothing is left unsaved (also when nothing was), 'discarded'
// when the user let the changes go, 'cancelled' when the box was closed or
// the save failed or was cancelled: then the work must stay where it is.
export async function confirmUnsavedChanges({ projectService = projectSaveLoadService, messageBox = ElMessageBox } = {}) {
  if (!projectService.getHasUnsavedChanges()) return 'saved'
  const answer = await askToSave(messageBox)
  if (answer === 'discard') return 'discarded'
  if (answer === 'close') return 'cancelled'
  return (await projectService.saveProject()) === true ? 'saved' : 'cancelled'
}

// `hostWindow` answers the host's window interface, or null in a plain
// browser, where leaving the page with unsaved changes asks instead.
// While the page listens to the host's close request, the host leaves the
// window open and asks the page; the page closes it itself once the user
// agrees, after it stopped listening, so that close really closes.
export function createWindowCloseGuard({ hostWindow = getCurrentHostWindow, confirm = confirmUnsavedChanges, projectService = projectSaveLoadService } = {}) {
  let unlisten = null
  let asking = null

  const warnBeforeUnload = (event) => {
    if (!projectService.getHasUnsavedChanges()) return
    event.preventDefault()
    event.returnValue = ''
  }

  async function stopListening() {
    const stop = unlisten
    unlisten = null
    await stop?.()
  }

  async function listenForClose() {
    unlisten = await listen(CLOSE_REQUESTED_EVENT, () => {
      requestClose().catch((error) => console.error('关闭窗口失败:', error))
    })
  }

  // A close the host refuses leaves the guard in place for the next request.
  async function closeWhenAgreed() {
    if ((await confirm()) === 'cancelled') return false
    await stopListening()
    try {
      await hostWindow().close()
    } catch (error) {
      await listenForClose()
      throw error
    }
    return true
  }

  // One question at a time: a second request while the box is open joins it.
  function requestClose() {
    asking ??= closeWhenAgreed().finally(() => { asking = null })
    return asking
  }

  async function start() {
    if (!hostWindow()) {
      window.addEventListener('beforeunload', warnBeforeUnload)
      return
    }
    await listenForClose()
  }

  async function stop() {
    window.removeEventListener('beforeunload', warnBeforeUnload)
    await stopListening()
  }

  return { start, stop, requestClose }
}

export const windowCloseGuard = createWindowCloseGuard()
