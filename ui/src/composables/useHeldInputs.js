// Whether Ctrl (or Cmd) and a mouse button are held anywhere on the page: while
// either is, the frame of a multi-selection lets presses through to the nodes.
import { onBeforeUnmount, onMounted, ref } from 'vue'

export function useHeldInputs() {
  const selectionMode = ref(false)
  const mouseDown = ref(false)

  const globalHandlers = {
    handleGlobalKeyDown: (e) => { if (e.ctrlKey || e.metaKey) selectionMode.value = true },
    handleGlobalKeyUp: (e) => { if (!e.ctrlKey && !e.metaKey) selectionMode.value = false },
    handleGlobalMouseDown: () => { mouseDown.value = true },
    handleGlobalMouseUp: () => {
      mouseDown.value = false
      setTimeout(() => { mouseDown.value = false }, 100)
    }
  }
  const listeners = [
    ['keydown', globalHandlers.handleGlobalKeyDown],
    ['keyup', globalHandlers.handleGlobalKeyUp],
    ['mousedown', globalHandlers.handleGlobalMouseDown],
    ['mouseup', globalHandlers.handleGlobalMouseUp]
  ]

  onMounted(() => {
    for (const [name, handler] of listeners) window.addEventListener(name, handler)
    window.__canvasGlobalHandlers = globalHandlers
  })
  onBeforeUnmount(() => {
    for (const [name, handler] of listeners) window.removeEventListener(name, handler)
    delete window.__canvasGlobalHandlers
  })
  return { selectionMode, mouseDown }
}
