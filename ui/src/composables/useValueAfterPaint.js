import { getCurrentScope, onScopeDispose, shallowRef, watch } from 'vue'

// `source`'s value, taken over only once the browser has painted the frame in
// which it changed: what follows a change at leisure (a side panel) leaves
// that frame to what the user acts on. Changes in between collapse into the
// last one.
export function useValueAfterPaint(source) {
  const value = shallowRef(typeof source === 'function' ? source() : source.value)
  let frame = 0
  let timer = 0
  let latest = value.value
  const takeOver = () => {
    frame = 0
    timer = 0
    value.value = latest
  }
  watch(source, (next) => {
    latest = next
    // The frame's callbacks run before it is painted; the task after it runs
    // once it is.
    if (!frame && !timer) frame = requestAnimationFrame(() => { frame = 0; timer = setTimeout(takeOver, 0) })
  })
  if (getCurrentScope()) {
    onScopeDispose(() => {
      cancelAnimationFrame(frame)
      clearTimeout(timer)
    })
  }
  return value
}
