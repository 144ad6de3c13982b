import { getCurrentScope, onScopeDispose, shallowRef, watch } from 'vue'

// Runs `fn` once the browser has painted the next frame: what follows a change
// at leisure (a side panel) leaves that frame to what the user acts on. Calls
// before it runs collapse into one.
export function useAfterPaint(fn) {
  let frame = 0
  let timer = 0
  const run = () => {
    timer = 0
    fn()
  }
  if (getCurrentScope()) {
    onScopeDispose(() => {
      cancelAnimationFrame(frame)
      clearTimeout(timer)
    })
  }
  // The frame's callbacks run before it is painted; the task after it runs
  // once it is.
  return () => {
    if (!frame && !timer) frame = requestAnimationFrame(() => { frame = 0; timer = setTimeout(run, 0) })
  }
}

// `source`'s value, taken over only once the frame in which it changed is
// painted. Changes in between collapse into the last one. With `emptyAfter`,
// an empty value (null or undefined) is taken over only once it has stood
// that many milliseconds: one that a value follows at once (a drop clears the
// selection and gives it back) leaves what is shown as it was.
export function useValueAfterPaint(source, { emptyAfter = 0 } = {}) {
  const value = shallowRef(typeof source === 'function' ? source() : source.value)
  let latest = value.value
  let emptyTimer = 0
  const takeOver = useAfterPaint(() => {
    value.value = latest
  })
  if (getCurrentScope()) onScopeDispose(() => clearTimeout(emptyTimer))
  watch(source, (next) => {
    latest = next
    clearTimeout(emptyTimer)
    emptyTimer = 0
    if (next == null && emptyAfter > 0) emptyTimer = setTimeout(takeOver, emptyAfter)
    else takeOver()
  })
  return value
}
