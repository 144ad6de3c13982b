import JSZip from 'jszip'

const encoder = new TextEncoder()

// The export's archive: texts go in as UTF-8 bytes from the platform's own
// encoder, which JSZip packs faster than it encodes texts itself.
export class ExportArchive extends JSZip {
  file(...args) {
    if (typeof args[1] === 'string') args[1] = encoder.encode(args[1])
    return super.file(...args)
  }
}
