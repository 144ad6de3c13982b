// The bridge's per-message and per-component trace lines, off unless a developer turns them on
// through OrvaneAPI.setDebugLogging: with a console attached they cost more
// than the messages they describe. Lines that report faults never go through here.
export const BRIDGE_TAG = '[ComponentBridge]'

let tracing = false

export function setBridgeDebug(on) {
  tracing = on === true
  return tracing
}

export const bridgeDebugOn = () => tracing

export function trace(...line) {
  if (tracing) console.log(...line)
}

// A fault line about an incoming message, written once the page has let go of
// the message: with a console attached, a line written while a very large
// message is still held stalls the page many times as long as parsing it.
export function reportAfterMessage(level, ...line) {
  setTimeout(() => console[level](...line), 0)
}

// What of a message may reach the console: never its data or a component's
// datas, which may hold what a user typed into a password field.
export function describeMessage(message) {
  if (message === null || typeof message !== 'object') return typeof message
  const { type, action, messageId, eventType } = message
  return { type, action, eventType, messageId, target: message.targetId || message.componentId || message.targetName || message.componentName }
}
