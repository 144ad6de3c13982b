// Structural equality of JSON-like values: the same keys at every level,
// lists compared index by index, everything else by identity. Plain loops,
// no callback per member: an undo compares every node of a large window,
// the first time in script the engine has not compiled yet.
export function deepEqual(a, b) {
  if (a === b) return true
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false
  const list = Array.isArray(a)
  if (list !== Array.isArray(b)) return false
  if (list) {
    if (a.length !== b.length) return false
    for (let i = 0; i < a.length; i++) if (!deepEqual(a[i], b[i])) return false
    return true
  }
  const keys = Object.keys(a)
  if (keys.length !== Object.keys(b).length) return false
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i]
    if (!Object.hasOwn(b, key) || !deepEqual(a[key], b[key])) return false
  }
  return true
}
