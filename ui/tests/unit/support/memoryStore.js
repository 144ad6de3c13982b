import { vi } from 'vitest'

// A key-value store held in a Map, with the async face of the real one.
export function memoryStore(entries = {}) {
  const data = new Map(Object.entries(entries))
  return {
    data,
    getItem: vi.fn(async (key) => (data.has(key) ? data.get(key) : null)),
    setItem: vi.fn(async (key, value) => { data.set(key, value) })
  }
}
