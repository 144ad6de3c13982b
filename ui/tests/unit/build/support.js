import { vi } from 'vitest'

// A host whose commands answer from a table and record what reached the wire.
// An answer may be a value or a function of the arguments; throwing rejects the
// call the way a native command rejects, with its plain text.
export function recordingHost(answers) {
  const calls = []
  window.__ORVANE_INTERNALS__ = {
    invoke: async (cmd, args = {}) => {
      calls.push([cmd, JSON.parse(JSON.stringify(args))])
      if (!(cmd in answers)) throw `unexpected command ${cmd}`
      const answer = answers[cmd]
      return typeof answer === 'function' ? answer(args) : answer
    },
    transformCallback: vi.fn(() => 1),
    unregisterCallback: vi.fn()
  }
  return calls
}

export function removeHost() {
  delete window.__ORVANE_INTERNALS__
}

// The document events of one kind, as their details arrive.
export function recordEvents(name) {
  const details = []
  const listener = (event) => details.push(event.detail)
  document.addEventListener(name, listener)
  return { details, stop: () => document.removeEventListener(name, listener) }
}

// After a test that mounted a dialog: the dialog, its body parts, the host and the spies go.
export function tearDownDialog(wrapper) {
  wrapper?.unmount()
  document.body.innerHTML = ''
  removeHost()
  vi.restoreAllMocks()
}
