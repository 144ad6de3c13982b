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
