// Two readings of a CSS length are in use. `parsePx` takes a number as it is
// and a "px" text as its number; anything else ("100%", "auto") counts as 0.
export function parsePx(value) {
  if (typeof value === 'number') return value
  if (typeof value === 'string' && value.endsWith('px')) {
    const n = parseFloat(value.slice(0, -2))
    return Number.isNaN(n) ? 0 : n
  }
  return 0
}

// The integer reading takes the leading digits ("100%" gives 100) and falls
// back when there are none, as it does for what is neither a number nor a
// text (an object from a file may not even turn into a text).
export function parseIntLength(value, fallback) {
  if (typeof value !== 'number' && typeof value !== 'string') return fallback
  const n = parseInt(value, 10)
  return Number.isNaN(n) ? fallback : n
}

// Group moves read whole numbers: a number as it is, a text by its leading
// integer ("12.7px" gives 12, "50%" gives 50), anything else 0.
export const parseWholeLength = (value) => (typeof value === 'number' ? value : parseIntLength(value, 0))

export const px = (n) => `${n}px`
