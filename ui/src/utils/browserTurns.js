import { pause } from '@/utils/pause.js'

// Long work on the page's own thread hands the browser a turn, to paint the
// progress reported so far and to take input, once it has run for `budget`
// milliseconds; calls in between cost a clock read.
export function browserTurns(budget = 16) {
  let since = performance.now()
  return async function takeTurn() {
    if (performance.now() - since < budget) return
    await pause(0)
    since = performance.now()
  }
}
