// The question a save the user asked for puts when its file was changed by
// another program window or another program since this window last read or
// wrote it: replace what the file holds now, save elsewhere, or cancel. The
// dialog of the editor shows the question open here and answers it.
import { shallowRef } from 'vue'

const CHANGED_FILE_CHOICES = Object.freeze(['replace', 'saveAs', 'cancel'])

// { path, settle } while a question is open, else null
const open = shallowRef(null)

export const changedFileQuestion = () => open.value

// Resolves with one of CHANGED_FILE_CHOICES; a question still open is
// cancelled by a later one.
export function askAboutChangedFile(path) {
  answerChangedFile('cancel')
  let settle
  const answered = new Promise((resolve) => {
    settle = resolve
  })
  open.value = { path, settle }
  return answered
}

// An answer other than the choices (a dialog closed some other way) cancels.
export function answerChangedFile(choice) {
  const question = open.value
  if (!question) return
  open.value = null
  question.settle(CHANGED_FILE_CHOICES.includes(choice) ? choice : 'cancel')
}
