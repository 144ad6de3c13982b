import { ElMessageBox } from 'element-plus'

const CANCEL_CLASS = 'cancel-first-cancel'

// A confirmation whose default button, the one Enter presses, is the cancel
// button: once the box has placed its first focus (its focus trap checks
// where that focus landed, so it is moved after the trap is done), the focus
// goes to the cancel button.
export function confirmWithCancelFocused(message, title, options = {}, messageBox = ElMessageBox) {
  const handOver = (event) => {
    const cancel = event.target.closest?.('.el-message-box')?.querySelector(`.${CANCEL_CLASS}`)
    if (!cancel) return
    document.removeEventListener('focusin', handOver, true)
    setTimeout(() => cancel.focus())
  }
  document.addEventListener('focusin', handOver, true)
  return messageBox
    .confirm(message, title, { ...options, cancelButtonClass: CANCEL_CLASS })
    .finally(() => document.removeEventListener('focusin', handOver, true))
}
