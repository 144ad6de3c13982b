// Bytes as one base64 text, the form the host takes them in. The browser's
// own reader encodes a blob off the page's script, in one pass: a list of
// numbers would cost the page a JSON number per byte.
const DATA_URL_HEAD = /^data:[^,]*;base64,/

// `data`: a Blob, an ArrayBuffer or a view of one (only the viewed bytes).
export function base64OfBytes(data) {
  const blob = data instanceof Blob ? data : new Blob([data])
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(String(reader.result).replace(DATA_URL_HEAD, ''))
    reader.onerror = () => reject(reader.error ?? new Error('读取数据失败'))
    reader.readAsDataURL(blob)
  })
}
