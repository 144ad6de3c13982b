// The UTF-8 text of bytes given in base64, decoded a slice per turn, so that
// a file of many megabytes never holds the page for the whole of it. Rejects
// with a TypeError on bytes that are not UTF-8.
import { pause } from '@/utils/pause.js'
import { bytesOfBase64 } from '@/utils/bytesOfBase64'

// Base64 characters per slice: a multiple of 4, so that each slice is whole bytes.
const SLICE = 1 << 20

export async function textOfBase64(base64) {
  const decoder = new TextDecoder('utf-8', { fatal: true })
  const pieces = []
  for (let at = 0; at < base64.length; at += SLICE) {
    const more = at + SLICE < base64.length
    pieces.push(decoder.decode(bytesOfBase64(base64.slice(at, at + SLICE)), { stream: more }))
    await pause(0)
  }
  // Joining copies every character, which on a large file takes longer than
  // many slices together: it gets a turn of its own, apart from whatever reads
  // the text next (pieces left as one string of + would be joined there).
  return pieces.join('')
}
