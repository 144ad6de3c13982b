// A list rebuilt from the store hands its consumers the row objects of the
// previous build where nothing in a row changed, and the previous list itself
// when no row did: a view keyed on rows then redraws only what changed.
function sameFields(a, b) {
  const keys = Object.keys(a)
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key])
}

// `childrenKey` names the member that holds nested rows, kept the same way.
export function keepRowObjects(previous, next, childrenKey = null) {
  if (!previous) return next
  const byId = new Map(previous.map((row) => [row.id, row]))
  let changed = previous.length !== next.length
  const rows = next.map((row, at) => {
    const old = byId.get(row.id)
    if (old && childrenKey && Array.isArray(row[childrenKey]) && Array.isArray(old[childrenKey])) {
      row[childrenKey] = keepRowObjects(old[childrenKey], row[childrenKey], childrenKey)
    }
    const kept = old && sameFields(old, row) ? old : row
    if (kept !== previous[at]) changed = true
    return kept
  })
  return changed ? rows : previous
}
