// Which file the open project belongs to, and whether the design shown
// differs from the one last written there. The design store, its history and
// the project service all ask here, and only here are the two set.
//
// Every state of the design gets a number of its own. A history step keeps
// the number of the state it holds, so an undo back to the saved state is
// saved again. An edit that undo does not take back (a window added, its size
// or look changed) makes every state before it unreachable: a step taken
// back over it shows a state never saved.
class OpenProject {
  #path = null
  // changes whenever another project becomes the open one
  #session = 0
  #lastState = 0
  #state = 0
  #savedState = 0
  #oldestReachable = 0
  #listeners = new Set()

  get path() {
    return this.#path
  }

  get hasUnsavedChanges() {
    return this.#state !== this.#savedState
  }

  // the number of the state shown, for a history step to keep
  get state() {
    return this.#state
  }

  // `listener(hasUnsavedChanges)` hears each change of the unsaved mark an edit or a step makes.
  onMarkChange(listener) {
    this.#listeners.add(listener)
    return () => this.#listeners.delete(listener)
  }

  #show(state) {
    const wasUnsaved = this.hasUnsavedChanges
    this.#state = state
    if (wasUnsaved !== this.hasUnsavedChanges) for (const listener of this.#listeners) listener(this.hasUnsavedChanges)
  }

  #freshState() {
    this.#lastState += 1
    return this.#lastState
  }

  edited() {
    this.#show(this.#freshState())
  }

  editedOutsideHistory() {
    this.edited()
    this.#oldestReachable = this.#state
  }

  // A history step shows again the state numbered `state`.
  restored(state) {
    this.#show(state >= this.#oldestReachable ? state : this.#freshState())
  }

  // What a save begun now writes: this project, in the state shown.
  ticket() {
    return { session: this.#session, state: this.#state }
  }

  isCurrent(ticket) {
    return ticket.session === this.#session
  }

  // A save of `ticket` has reached `path`. A save of a project no longer open
  // changes nothing here: its file is not the open project's.
  saved(ticket, path = this.#path) {
    if (!this.isCurrent(ticket)) return false
    this.#path = path
    this.#savedState = ticket.state
    return true
  }

  // Another project is the open one now (opened, new, a load undone),
  // belonging to `path`; what it shows is what its file holds unless `unsaved`.
  replaced(path, { unsaved = false } = {}) {
    this.#session += 1
    this.#path = path
    this.#state = this.#freshState()
    this.#oldestReachable = this.#state
    this.#savedState = unsaved ? -1 : this.#state
  }
}

export const openProject = new OpenProject()
