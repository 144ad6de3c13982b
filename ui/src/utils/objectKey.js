import { toRaw } from 'vue'

const keys = new WeakMap()
let lastKey = 0

// A number of its own for each object (its reactive view counts as the
// object), for a component key that must change when another object takes
// the place of the one shown.
export function objectKey(object) {
  const raw = toRaw(object)
  if (!keys.has(raw)) keys.set(raw, ++lastKey)
  return keys.get(raw)
}
