// The bytes of a base64 text. An engine without Uint8Array.fromBase64 takes
// the longer road through atob. Throws on text that is not base64.
export const bytesOfBase64 = typeof Uint8Array.fromBase64 === 'function'
  ? (text) => Uint8Array.fromBase64(text)
  : (text) => Uint8Array.from(atob(text), (char) => char.charCodeAt(0))
