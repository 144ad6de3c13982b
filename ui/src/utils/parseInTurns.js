// Parses the UTF-8 bytes of a JSON object whose array member `member` is
// given as the spans of its items (in bytes: the array's from its "[" to past
// its "]", each item's with the blanks around it): the object without the
// items first, then the items in order, each decoded and parsed on its own,
// a turn of the event loop given back whenever one has worked `turnMs`. One
// decoding and parse of a large text would hold the page for all of it.
import { taskTurn } from '@/utils/taskTurn.js'

export async function parseInTurns(bytes, member, { array: [from, to], items }, { turnMs = 16, nextTurn = taskTurn } = {}) {
  const decoder = new TextDecoder()
  const text = (start, end) => decoder.decode(bytes.subarray(start, end))
  let began = performance.now()
  const turnIfDue = async () => {
    if (performance.now() - began < turnMs) return
    await nextTurn()
    began = performance.now()
  }
  const value = JSON.parse(`${text(0, from)}[]${text(to)}`)
  const list = []
  for (const [start, end] of items) {
    await turnIfDue()
    list.push(JSON.parse(text(start, end)))
  }
  value[member] = list
  return value
}
