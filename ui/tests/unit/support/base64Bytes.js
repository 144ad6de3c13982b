// The page's engines decode base64 into bytes with Uint8Array.fromBase64;
// the Node these tests run on may predate it.
if (typeof Uint8Array.fromBase64 !== 'function') {
  Uint8Array.fromBase64 = (text) => new Uint8Array(Buffer.from(text, 'base64'))
}
