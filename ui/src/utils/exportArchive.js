import JSZip from 'jszip'

const encoder = new TextEncoder()
// No UTF-16 unit takes more than three bytes in UTF-8.
const MAX_BYTES_PER_UNIT = 3
// Room kept between texts grows to the longest text up to this many units;
// a longer one gets room of its own, so that one large file does not hold
// its room for the rest of the program's run.
export const KEPT_ROOM_UNITS = 1 << 20
let scratch = new Uint8Array(0)

// Writing into room made beforehand takes the encoder one pass over a text,
// where encode() takes two and a fresh buffer each time; the bytes are the same.
function utf8Bytes(text) {
  const room = text.length * MAX_BYTES_PER_UNIT
  let target = scratch
  if (target.length < room) {
    target = new Uint8Array(room)
    if (text.length <= KEPT_ROOM_UNITS) scratch = target
  }
  const { written } = encoder.encodeInto(text, target)
  return target.slice(0, written)
}

// The export's archive: texts go in as UTF-8 bytes from the platform's own
// encoder, which JSZip packs faster than it encodes texts itself.
export class ExportArchive extends JSZip {
  file(...args) {
    if (typeof args[1] === 'string') args[1] = utf8Bytes(args[1])
    return super.file(...args)
  }
}
