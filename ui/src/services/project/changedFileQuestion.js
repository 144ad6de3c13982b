// The question a save the user asked for puts when its file was changed by
// another program window or another program since this window last read or
// wrote it: replace what the file holds now, save elsewhere, or cancel. The
// dialog of the editor shows the question open here and answers it.
import { shallowRef } from 'vue'

export const CHANGED_FILE_CHOICES = Object.freeze(['replace', 'saveAs', 'cancel'])

// { path, answered } while a question is open, else null
const open = shallowRef(null)

export const changedFileQuestion = () => open.value

// Resolves with one of CHANGED_FILE_CHOICES. A second save that meets the
// change while the question is open gets the same answer, so that the user is
// asked once.
export function askAboutChangedFile(path) {
  if (open.value) return open.value.answered
  let settle
  const answered = new Promise((resolve) => {
    settle = resolve
  })
  open.value = { path, answered, settle }
  return answered
}

// An answer other than the choices (a dialog closed some other way) cancels.
export function answerChangedFile(choice) {
  const question = open.value
  if (!question) return
  open.value = null
  question.settle(CHANGED_FILE_CHOICES.includes(choice) ? choice : 'cancel')
}
