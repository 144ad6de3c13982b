// Runs `task` every `interval` ms. A tick that comes while the previous run is
// still going is skipped, so slow runs never overlap or pile up. Answers the
// function that stops the timer.
export function startSkippingInterval(task, interval) {
  let running = false
  const timer = setInterval(async () => {
    if (running) return
    running = true
    try {
      await task()
    } catch (error) {
      console.error('[Polling] 定时任务失败:', error)
    } finally {
      running = false
    }
  }, interval)
  return () => clearInterval(timer)
}
