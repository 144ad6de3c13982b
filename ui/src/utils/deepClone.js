import { toRaw } from 'vue'

// Designs are JSON documents: a JSON round trip copies them faithfully. The
// round trip goes through the raw object, as reading every member through a
// reactive proxy costs many times the copy itself.
export function deepClone(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(toRaw(value)))
}
