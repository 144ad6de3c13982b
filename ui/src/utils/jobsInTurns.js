// Runs the jobs handed to it a share per turn of the event loop, each share
// sized so that its jobs and the rendering they bring on within the task take
// about `turnMs`: a burst of them in one go (the controls of the nodes a jump
// of the scroll brings near) would hold the page for all of them.
const FIRST_SHARE = 8

// How many items fit a turn of `turnMs`, from the time one took in the last
// turn; `first` until that is known.
export const shareOfTurn = (turnMs, perItem, first, largest = Infinity) =>
  perItem === null ? first : Math.max(1, Math.min(largest, Math.floor(turnMs / Math.max(perItem, 0.01))))

export function jobsInTurns({ turnMs = 16 } = {}) {
  const queue = []
  // the time one job took in the last turn, once known
  let perJob = null
  let timer = null

  const share = () => shareOfTurn(turnMs, perJob, FIRST_SHARE)

  function turn() {
    timer = null
    const jobs = queue.splice(0, share())
    const start = performance.now()
    for (const job of jobs) job()
    // what the jobs changed is rendered on the flush that follows, within this task
    queueMicrotask(() => {
      perJob = (performance.now() - start) / jobs.length
      if (queue.length && timer === null) timer = setTimeout(turn, 0)
    })
  }

  return {
    add(job) {
      queue.push(job)
      if (timer === null) timer = setTimeout(turn, 0)
    },
    stop() {
      clearTimeout(timer)
      timer = null
      queue.length = 0
    }
  }
}
