// New record ids from the clock, as editors make them: the current time in
// ms, moved on past any id the list already holds, so two adds in the same
// millisecond or an id left by an earlier copy never collide.
export function uniqueTimeId(takenIds, now = Date.now()) {
  const taken = new Set([...takenIds].map(String))
  let id = now
  while (taken.has(String(id))) id += 1
  return id
}
