// Parses the JSON text of an object whose array member `member` is given as
// the spans of its items (the array's from its "[" to past its "]", each
// item's with the blanks around it): the object without the items first,
// then the items in order, each on its own, a turn of the event loop given
// back whenever one has worked `turnMs`. One parse of a large text would
// hold the page for all of it.
import { taskTurn } from '@/utils/taskTurn.js'

export async function parseInTurns(text, member, { array: [from, to], items }, { turnMs = 16, nextTurn = taskTurn } = {}) {
  let began = performance.now()
  const turnIfDue = async () => {
    if (performance.now() - began < turnMs) return
    await nextTurn()
    began = performance.now()
  }
  const value = JSON.parse(`${text.slice(0, from)}[]${text.slice(to)}`)
  const list = []
  for (const [start, end] of items) {
    await turnIfDue()
    list.push(JSON.parse(text.slice(start, end)))
  }
  value[member] = list
  return value
}
