// One filter in front of console.error for every component on the page that
// wants to hear of resize-observer loops: placed by the first one mounted,
// taken away with the last one. Such a line is not printed.
import { onMounted, onUnmounted } from 'vue'

const RESIZE_LOOP = 'ResizeObserver loop limit exceeded'
const listeners = new Set<() => void>()
let before: typeof console.error | null = null
let filter: typeof console.error | null = null

export function watchResizeLoops(listener: () => void) {
  if (listeners.size === 0) {
    const original = console.error
    before = original
    filter = (...args: unknown[]) => {
      if (args.map(String).join(' ').includes(RESIZE_LOOP)) {
        for (const notify of listeners) notify()
        return
      }
      original.apply(console, args)
    }
    console.error = filter
  }
  listeners.add(listener)
  return () => {
    if (!listeners.delete(listener) || listeners.size > 0) return
    if (console.error === filter && before) console.error = before
    before = null
    filter = null
  }
}

export function useResizeLoopFilter(listener: () => void) {
  let stop: (() => void) | null = null
  onMounted(() => { stop = watchResizeLoops(listener) })
  onUnmounted(() => stop?.())
}

export default useResizeLoopFilter
