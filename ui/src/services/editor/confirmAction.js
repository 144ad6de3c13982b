// A yes-or-no question in a message box: true when the user confirmed, false
// when the box was cancelled or closed.
import { ElMessageBox } from 'element-plus'

export function confirmAction(message, title, { confirmButtonText = '确定', cancelButtonText = '取消', type = 'warning' } = {}) {
  return ElMessageBox.confirm(message, title, { type, confirmButtonText, cancelButtonText }).then(() => true, () => false)
}
