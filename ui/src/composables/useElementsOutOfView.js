import { onScopeDispose, shallowReactive, watch } from 'vue'

// Which registered elements lie farther than `margin` px outside what the
// scrolling element in `viewport` (a template ref) shows. An element counts as
// in view until the browser has said otherwise, so nothing is missing before
// the first report, unless it was presumed outside (`presume`) while the
// elements are watched. Look-ups follow their own key only. While `active()` is
// false (the elements are hidden) nothing is watched and the record stays as
// it was: hidden elements would all be reported out of view, each redrawn.
export function useElementsOutOfView(viewport, { margin = 300, active = () => true } = {}) {
  const outOfView = shallowReactive(new Set())
  const keys = new Map()
  let observer = null

  function observe(element, key) {
    keys.set(element, key)
    observer?.observe(element)
  }

  // The browser's first report comes a frame after an element is drawn; a key
  // the caller knows to lie outside counts as outside until then.
  function presume(key, outside) {
    if (observer && outside) outOfView.add(key)
  }

  function unobserve(element) {
    outOfView.delete(keys.get(element))
    keys.delete(element)
    observer?.unobserve(element)
  }

  function report(entries) {
    for (const entry of entries) {
      const key = keys.get(entry.target)
      if (key === undefined) continue
      if (entry.isIntersecting) outOfView.delete(key)
      else outOfView.add(key)
    }
  }

  // The viewport's element is set only once the whole canvas is mounted, after
  // the elements inside it have registered.
  watch(
    [() => viewport.value, active],
    ([root, on], [previousRoot] = []) => {
      observer?.disconnect()
      observer = null
      if (root !== previousRoot) outOfView.clear()
      if (!root || !on || typeof IntersectionObserver === 'undefined') return
      observer = new IntersectionObserver(report, { root, rootMargin: `${margin}px` })
      for (const element of keys.keys()) observer.observe(element)
    },
    { immediate: true }
  )
  onScopeDispose(() => observer?.disconnect())

  return { isOutOfView: (key) => outOfView.has(key), presume, observe, unobserve }
}
