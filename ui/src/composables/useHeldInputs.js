// Whether Ctrl (or Cmd) and a mouse button are held anywhere on the page: while
// either is, the frame of a multi-selection lets presses through to the nodes.
import { onBeforeUnmount, onMounted, ref } from 'vue'

export function useHeldInputs() {
  const selectionMode = ref(false)
  const mouseDown = ref(false)

  // A key or button let go in another window sends no release here.
  const releaseAll = () => {
    selectionMode.value = false
    mouseDown.value = false
  }
  const listeners = [
    ['keydown', (e) => { if (e.ctrlKey || e.metaKey) selectionMode.value = true }],
    ['keyup', (e) => { if (!e.ctrlKey && !e.metaKey) selectionMode.value = false }],
    ['mousedown', () => { mouseDown.value = true }],
    ['mouseup', () => { mouseDown.value = false }],
    ['blur', releaseAll]
  ]

  onMounted(() => {
    for (const [name, handler] of listeners) window.addEventListener(name, handler)
  })
  onBeforeUnmount(() => {
    for (const [name, handler] of listeners) window.removeEventListener(name, handler)
  })
  return { selectionMode, mouseDown }
}
