// The key-value store's interface over a Map, so tests can read what the
// client stored.
export function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries))
  return {
    map,
    getItem: async (key) => (map.has(key) ? map.get(key) : null),
    setItem: async (key, value) => { map.set(key, value) },
    removeItem: async (key) => { map.delete(key) }
  }
}
