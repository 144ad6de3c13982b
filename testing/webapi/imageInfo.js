// What can be told of an image from its bytes without decoding it.

const PNG_MODES = { 0: 'L', 2: 'RGB', 3: 'P', 4: 'LA', 6: 'RGBA' }
const JPEG_MODES = { 1: 'L', 3: 'RGB', 4: 'CMYK' }
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])

function jpegInfo(bytes) {
  let at = 2
  while (at + 9 < bytes.length && bytes[at] === 0xff) {
    const marker = bytes[at + 1]
    const length = bytes.readUInt16BE(at + 2)
    const startOfFrame = marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)
    if (startOfFrame) {
      return {
        format: 'JPEG', height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7),
        mode: JPEG_MODES[bytes[at + 9]] || null
      }
    }
    at += 2 + length
  }
  return { format: 'JPEG', width: null, height: null, mode: null }
}

export function imageInfo(bytes, type) {
  if (bytes.length >= 26 && bytes.subarray(0, 8).equals(PNG_SIGNATURE)) {
    return { format: 'PNG', width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), mode: PNG_MODES[bytes[25]] || null }
  }
  if (bytes.length >= 10 && bytes.subarray(0, 3).toString('latin1') === 'GIF') {
    return { format: 'GIF', width: bytes.readUInt16LE(6), height: bytes.readUInt16LE(8), mode: 'P' }
  }
  if (bytes.length >= 4 && bytes[0] === 0xff && bytes[1] === 0xd8) return jpegInfo(bytes)
  const subtype = (type.split('/')[1] || '').split('+')[0]
  return { format: subtype.toUpperCase() || null, width: null, height: null, mode: null }
}
