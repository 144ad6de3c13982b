// A question an editor asks about the node it shows, given as the getter of
// that node's datas. The box is closed when another datas takes its place or
// the editor is put away (kept for later or gone), and its answer then counts
// as the box closed: nothing answered for one node acts on the next, nor on a
// node whose editor is no longer shown.
import { h } from 'vue'
import { confirmAction } from '@/services/editor/confirmAction.js'
import { onDatasLeft } from './useDatasLeft.js'

// `ask(message, show)`: `show` opens a message box with the text it is given
// and returns the box's promise; a question dropped rejects with "close".
export function useDatasQuestions(shown) {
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

  return function ask(message, show) {
    const question = { dropped: false, close: null }
    open.add(question)
    const text = ({ close }) => {
      question.close = close
      return h('p', message)
    }
    const answered = (settle) => (outcome) => {
      open.delete(question)
      return question.dropped ? Promise.reject('close') : settle(outcome)
    }
    return show(text).then(answered((value) => value), answered((reason) => Promise.reject(reason)))
  }
}

// A yes-or-no question: true only for a yes given while its node is shown.
export function useDatasConfirm(shown) {
  const ask = useDatasQuestions(shown)
  return (message, title, options) => ask(message, (text) => confirmAction(text, title, options)).catch(() => false)
}
