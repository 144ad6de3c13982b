// A question an editor asks about the node it shows, given as the getter of
// that node's datas. The box is closed when another datas takes its place or
// the editor is put away (kept for later or gone), and its answer then counts
// as no: a yes given for one node never acts on the next, nor on a node
// whose editor is no longer shown.
import { h } from 'vue'
import { confirmAction } from '@/services/editor/confirmAction.js'
import { onDatasLeft } from './useDatasLeft.js'

export function useDatasConfirm(shown) {
  // Each question still open, with the close its box hands to a message given as a function.
  const open = new Set()
  const dropAll = () => {
    for (const question of open) {
      question.dropped = true
      question.close?.()
    }
    open.clear()
  }
  onDatasLeft(shown, dropAll)

  return function confirm(message, title, options) {
    const question = { dropped: false, close: null }
    open.add(question)
    const text = ({ close }) => {
      question.close = close
      return h('p', message)
    }
    return confirmAction(text, title, options).then((yes) => {
      open.delete(question)
      return yes && !question.dropped
    })
  }
}
