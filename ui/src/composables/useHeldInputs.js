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
  // The page-wide handlers of the mounted canvas, kept in one window slot.
  const handlers = {
    handleGlobalKeyDown: (e) => { if (e.ctrlKey || e.metaKey) selectionMode.value = true },
    handleGlobalKeyUp: (e) => { if (!e.ctrlKey && !e.metaKey) selectionMode.value = false },
    handleGlobalMouseDown: () => { mouseDown.value = true },
    handleGlobalMouseUp: () => { mouseDown.value = false }
  }
  const listeners = [
    ['keydown', 'handleGlobalKeyDown'],
    ['keyup', 'handleGlobalKeyUp'],
    ['mousedown', 'handleGlobalMouseDown'],
    ['mouseup', 'handleGlobalMouseUp']
  ]

  onMounted(() => {
    window.__canvasGlobalHandlers = handlers
    for (const [name, key] of listeners) window.addEventListener(name, handlers[key])
    window.addEventListener('blur', releaseAll)
  })
  onBeforeUnmount(() => {
    for (const [name, key] of listeners) window.removeEventListener(name, handlers[key])
    window.removeEventListener('blur', releaseAll)
    if (window.__canvasGlobalHandlers === handlers) delete window.__canvasGlobalHandlers
  })
  return { selectionMode, mouseDown }
}
