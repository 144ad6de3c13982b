// Resolves once the page stands idle: a timer of IDLE_WAIT that comes
// within IDLE_LATENESS of its time found nothing else to run (work ahead of
// need gives way so to what the user waits for, drawing an opened window).
import { pause } from '@/utils/pause.js'

const IDLE_WAIT = 50
const IDLE_LATENESS = 5

export async function idleTurn() {
  for (;;) {
    const due = performance.now() + IDLE_WAIT
    await pause(IDLE_WAIT)
    if (performance.now() - due < IDLE_LATENESS) return
  }
}

// Turns for work done ahead of need: once the work since the last idle turn
// took `workMs`, the next waits for one; a turn before that is at once.
export function idleTurnsFor(workMs) {
  let since = -Infinity
  return async () => {
    if (performance.now() - since < workMs) return
    await idleTurn()
    since = performance.now()
  }
}

// A zero-delay timer's turn, or an idle one once that came late (the page has
// other work): for steps ahead of need that cost the page little each but
// wait on something else, whose waits would use up a budget of time.
export async function quietTurn() {
  const due = performance.now()
  await pause(0)
  if (performance.now() - due > IDLE_LATENESS) await idleTurn()
}
