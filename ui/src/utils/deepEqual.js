// Structural equality of JSON-like values: the same keys at every level,
// lists compared index by index, everything else by identity.
export function deepEqual(a, b) {
  if (a === b) return true
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false
  if (Array.isArray(a) !== Array.isArray(b)) return false
  const keys = Object.keys(a)
  if (keys.length !== Object.keys(b).length) return false
  return keys.every((key) => Object.hasOwn(b, key) && deepEqual(a[key], b[key]))
}

// The same JSON text means the same design (designs are JSON documents).
// The engine writes the text in native code, which on a first call is several
// times quicker than a walk in script not yet compiled; a walk is still needed
// for members in another order.
export function sameJson(a, b) {
  return JSON.stringify(a) === JSON.stringify(b)
}
