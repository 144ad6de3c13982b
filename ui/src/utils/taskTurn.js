// Resolves in a task of its own, queued at once: the browser takes input and
// draws before it runs, as after a zero-delay timer, but a chain of these is
// never held back to the few milliseconds a chain of timers is.
export function taskTurn() {
  return new Promise((resolve) => {
    const channel = new MessageChannel()
    channel.port1.onmessage = () => {
      channel.port1.close()
      resolve()
    }
    channel.port2.postMessage(null)
  })
}
