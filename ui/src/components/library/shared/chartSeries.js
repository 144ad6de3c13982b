// The chart editors' reading of what users type into the series dialogs.

// "10, x, 12abc" -> [10, 0, 12]: each piece read as a number from its start.
export const parseDataText = (text) =>
  String(text ?? '').split(',').map((piece) => Number.parseFloat(piece.trim()) || 0)

export const joinData = (data) => (Array.isArray(data) ? data.join(',') : '')

// Colours split at the commas between colours only: the commas inside
// "rgba(255,99,132,0.2)" belong to that colour.
export function splitColours(text) {
  const colours = []
  let depth = 0
  let current = ''
  for (const char of String(text ?? '')) {
    if (char === '(') depth += 1
    if (char === ')') depth = Math.max(0, depth - 1)
    if (char === ',' && depth === 0) {
      colours.push(current.trim())
      current = ''
    } else {
      current += char
    }
  }
  colours.push(current.trim())
  return colours.filter(Boolean)
}

const channel = () => Math.floor(Math.random() * 255)

// A random colour pair for a new series: the fill translucent, the line solid.
export function randomColourPair() {
  const fill = `rgba(${channel()}, ${channel()}, ${channel()}, 0.2)`
  const line = `rgb(${channel()}, ${channel()}, ${channel()})`
  return { fill, line }
}

// Working label rows of the label dialog, numbered from 1.
export const labelRows = (labels) => (Array.isArray(labels) ? labels : []).map((label, i) => ({ index: i + 1, label }))
export const renumber = (rows) => rows.forEach((row, i) => { row.index = i + 1 })

// Removing the last series of a dialog leaves one new one in its place.
export function removeSeriesEntry(entries, index, makeEntry) {
  entries.splice(index, 1)
  if (entries.length === 0) entries.push(makeEntry(1))
}
