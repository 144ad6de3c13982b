// The dev server's file watcher drops a change of a file that comes within
// about 50 ms of the change it last reported for it, so a second write of a
// file soon after the first is never served. Only a write that follows the
// last one of its file within this window (twice that, for a busy machine)
// waits, until the window has passed; any other write starts at once, so the
// spacing adds nothing to an edit's way to the page. Writes of one file stay
// in order; a write still waiting when a newer one of the same file arrives
// is merged into it.
import { pause } from './pause.js'

export const SAME_FILE_WRITE_GAP = 100

// `write` (path, text) as a function that spaces and merges writes per path.
// A merged write resolves once the write that replaced it is done.
export function spacedWriter(write, { gap = SAME_FILE_WRITE_GAP, wait = pause, now = () => Date.now() } = {}) {
  const files = new Map()
  const spaced = (path, text) => {
    let file = files.get(path)
    if (!file) {
      file = { last: -Infinity, queue: Promise.resolve(), newest: null }
      files.set(path, file)
    }
    if (file.newest) {
      file.newest.text = text
      return file.newest.done
    }
    const pending = { text }
    file.newest = pending
    pending.done = file.queue.then(async () => {
      const since = now() - file.last
      if (since < gap) await wait(gap - since)
      file.newest = null
      try {
        await write(path, pending.text)
      } finally {
        file.last = now()
      }
    })
    file.queue = pending.done.catch(() => {})
    return pending.done
  }
  spaced.forget = () => files.clear()
  return spaced
}
