import crypto from 'node:crypto'

// The program reports download progress at most every 200 ms, when a chunk
// arrives; the held part of a download comes in slices further apart than
// that, so a report shows a point between start and hold.
const HELD_SLICES = 4
const HELD_SLICE_GAP_MS = 300

// Bytes the server hands out again under its own address (images, avatars,
// update archives, the updater program).
export class FileStore {
  constructor() {
    this.files = new Map()
  }

  put(prefix, name, type, bytes) {
    const id = crypto.randomUUID()
    const path = `/${prefix}/${id}/${encodeURIComponent(name)}`
    this.files.set(path, { type, bytes })
    return path
  }

  // A file at an address of the service's own contract.
  putAt(path, type, bytes) {
    this.files.set(path, { type, bytes })
  }

  get(path) {
    return this.files.get(path) || null
  }

  remove(path) {
    this.files.delete(path)
  }

  // The next delivery of path sends its first `at` bytes, half at once and
  // half in slices, and then waits: `reached` settles once they are sent,
  // `resume()` sends the rest.
  hold(path, at) {
    const file = this.files.get(path)
    if (!file) throw new Error(`no file at ${path}`)
    let reach, resume
    const reached = new Promise((resolve) => { reach = resolve })
    const resumed = new Promise((resolve) => { resume = resolve })
    file.hold = { at: Math.min(at, file.bytes.length), reach, resumed }
    return { reached, resume }
  }
}

// Sends a stored file whose headers are written.
export async function deliver(res, file) {
  const { hold } = file
  file.hold = null
  if (!hold) return res.end(file.bytes)
  let sent = Math.floor(hold.at / 2)
  res.write(file.bytes.subarray(0, sent))
  for (let slice = 1; slice <= HELD_SLICES; slice++) {
    await new Promise((resolve) => setTimeout(resolve, HELD_SLICE_GAP_MS))
    const end = sent + Math.ceil((hold.at - sent) / (HELD_SLICES - slice + 1))
    res.write(file.bytes.subarray(sent, end))
    sent = end
  }
  hold.reach()
  await hold.resumed
  res.end(file.bytes.subarray(hold.at))
}
