const DEFAULT_MARK_COLOR = '#1989FA'

// Dialog rows from stored marks, by ascending position.
export function marksToRows(marks) {
  if (marks === null || typeof marks !== 'object') return []
  return Object.entries(marks)
    .map(([key, mark]) => ({
      position: parseInt(key, 10),
      label: typeof mark === 'string' ? mark : mark?.label ?? '',
      color: mark !== null && typeof mark === 'object' && mark.style ? mark.style.color : DEFAULT_MARK_COLOR
    }))
    .sort((a, b) => a.position - b.position)
}

export const newMarkRow = (min, max) => ({ position: Math.round((min + max) / 2), label: '标记', color: DEFAULT_MARK_COLOR })

// Rows within [min, max]; the later of two rows at one position wins.
export function rowsToMarks(rows, min, max) {
  const marks = {}
  for (const row of rows) {
    if (row.position >= min && row.position <= max) marks[row.position] = { style: { color: row.color }, label: row.label }
  }
  return marks
}
