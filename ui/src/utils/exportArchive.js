import JSZip from 'jszip'

const encoder = new TextEncoder()
// No UTF-16 unit takes more than three bytes in UTF-8.
const MAX_BYTES_PER_UNIT = 3
let scratch = new Uint8Array(0)

// Writing into room made beforehand takes the encoder one pass over a text,
// where encode() takes two and a fresh buffer each time; the bytes are the same.
function utf8Bytes(text) {
  const room = text.length * MAX_BYTES_PER_UNIT
  if (scratch.length < room) scratch = new Uint8Array(room)
  const { written } = encoder.encodeInto(text, scratch)
  return scratch.slice(0, written)
}

// The export's archive: texts go in as UTF-8 bytes from the platform's own
// encoder, which JSZip packs faster than it encodes texts itself.
export class ExportArchive extends JSZip {
  file(...args) {
    if (typeof args[1] === 'string') args[1] = utf8Bytes(args[1])
    return super.file(...args)
  }
}
