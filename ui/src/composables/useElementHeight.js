import { onBeforeUnmount, onMounted, ref } from 'vue'

// The height of the element in `target` (a template ref), followed while it
// is mounted; `fallback` until it has been measured, or where nothing is laid
// out.
export function useElementHeight(target, fallback) {
  const height = ref(fallback)
  let observer = null
  const measure = () => {
    height.value = target.value?.clientHeight || fallback
  }
  onMounted(() => {
    measure()
    if (typeof ResizeObserver === 'undefined' || !target.value) return
    observer = new ResizeObserver(measure)
    observer.observe(target.value)
  })
  onBeforeUnmount(() => observer?.disconnect())
  return height
}
