// The page's only road to the native side. The host injects
// window.__ORVANE_INTERNALS__ at document start:
//   invoke(cmd, args, textMember) -> Promise
//                                         a named command, resolved with its JSON answer
//                                         or rejected with its error text; the text of the
//                                         member `textMember` names (if any) crosses as it
//                                         stands, not escaped inside the call's JSON
//   transformCallback(fn, once) -> id     a callback id the native side can run
//   unregisterCallback(id)
// In a plain browser it is absent and every caller degrades on its own.

const internals = () => (typeof window !== 'undefined' ? window.__ORVANE_INTERNALS__ : undefined)

export function isNativeAvailable() {
  return typeof internals()?.invoke === 'function'
}

export function invoke(cmd, args = {}, textMember = undefined) {
  const bridge = internals()
  if (!bridge) return Promise.reject(new Error('native bridge unavailable'))
  return textMember === undefined ? bridge.invoke(cmd, args) : bridge.invoke(cmd, args, textMember)
}

// Subscribes to a native event; resolves with a function that unsubscribes.
// The handler receives { event, id, payload }.
export async function listen(event, handler, target = { kind: 'Any' }) {
  const bridge = internals()
  if (!bridge) throw new Error('native bridge unavailable')
  const callbackId = bridge.transformCallback(handler, false)
  const eventId = await bridge.invoke('plugin:event|listen', { event, target, handler: callbackId })
  return async () => {
    bridge.unregisterCallback(callbackId)
    await bridge.invoke('plugin:event|unlisten', { event, eventId })
  }
}
