// Designs are JSON documents: a JSON round trip copies them faithfully and
// sees through reactive proxies.
export function deepClone(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value))
}
