// A question an editor asks about the node it shows, given as the getter of
// that node's datas. The box is closed when another datas takes its place or
// the editor goes away, and an answer counts only while the same datas is
// shown: a yes given for one node never acts on the next.
import { h, onScopeDispose, watch } from 'vue'
import { confirmAction } from '@/services/editor/confirmAction.js'

export function useDatasConfirm(shown) {
  // The close of each box still open, which a box hands to a message given as a function.
  const closers = new Set()
  const closeAll = () => {
    for (const close of [...closers]) close()
    closers.clear()
  }
  watch(shown, closeAll, { flush: 'sync' })
  onScopeDispose(closeAll)

  return function confirm(message, title, options) {
    const asked = shown()
    let closeThis = null
    const text = ({ close }) => {
      closers.delete(closeThis)
      closeThis = close
      closers.add(close)
      return h('p', message)
    }
    return confirmAction(text, title, options).then((yes) => {
      closers.delete(closeThis)
      return yes && shown() === asked
    })
  }
}
