// The canvas's keys while the pointer is over it: grid, delete, undo and redo,
// copy and paste, and arrow moves that the guides may pull onto a line.
import { onBeforeUnmount, onMounted, ref } from 'vue'
import { useDesignStore } from '@/stores/design.js'
import { alignmentGuideService } from '@/services/editor/AlignmentGuideService.js'
import { ARROWS, arrowStep, keyboardSnap, nodeBox } from '@/components/canvas/CanvasArea/canvasGeometry.js'

const KEYBOARD_IDLE_MS = 500

const isInput = (t) => t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable)

function ifNotInput(event, action) {
  if (isInput(event.target)) {
    console.log('[CanvasArea] 输入框中的按键，不处理:', event.key)
    return
  }
  event.preventDefault()
  action()
}

export function useCanvasKeyboard({ selected, isGroupSelected, moveGroup, suggestIn }) {
  const store = useDesignStore()
  const gridShown = ref(true)
  const pointerInside = ref(false)
  let keyboardTimer = null

  function arrowMove(event) {
    if (isGroupSelected.value) {
      moveGroup(event, event.key.slice(5).toLowerCase())
      return
    }
    const node = selected.value
    const id = store.selectedComponentId
    if (!id || id === 'canvas' || !node) return
    event.preventDefault()
    if (!(alignmentGuideService.mode === 'keyboard' && alignmentGuideService.keyboardMovedComponent === id)) {
      alignmentGuideService.startKeyboardMove(id)
    }
    const step = arrowStep(event, store.gridSize)
    const { axis, sign } = ARROWS[event.key]
    const box = nodeBox(node.style)
    const next = { ...box }
    next[axis] = sign < 0 ? Math.max(0, box[axis] - step) : box[axis] + step
    const s = suggestIn(alignmentGuideService.updateKeyboardPosition.bind(alignmentGuideService), node, next)
    const left = keyboardSnap(box.left, next.left, s.left, step, axis === 'left' ? sign : 0)
    const top = keyboardSnap(box.top, next.top, s.top, step, axis === 'top' ? sign : 0)
    store.updateComponentStyle(id, { left: `${left}px`, top: `${top}px` })
    clearTimeout(keyboardTimer)
    keyboardTimer = setTimeout(() => alignmentGuideService.endKeyboardMove(), KEYBOARD_IDLE_MS)
  }

  function handleKeyDown(event) {
    if (!pointerInside.value) return
    const key = event.key
    const ctrl = event.ctrlKey
    const id = store.selectedComponentId
    if (ctrl && key === 'g') {
      event.preventDefault()
      gridShown.value = !gridShown.value
    } else if ((key === 'Delete' || key === 'Backspace') && id) {
      ifNotInput(event, () => store.deleteComponent(id))
    } else if (ctrl && key === 'z' && !event.shiftKey) {
      event.preventDefault()
      store.undo()
    } else if (ctrl && (key === 'y' || (event.shiftKey && (key === 'z' || key === 'Z')))) {
      event.preventDefault()
      store.redo()
    } else if (ctrl && key === 'c' && id) {
      ifNotInput(event, () => store.copyComponent(id))
    } else if (ctrl && key === 'v') {
      ifNotInput(event, () => store.pasteComponent())
    } else if (ARROWS[key]) {
      ifNotInput(event, () => arrowMove(event))
    }
  }

  function leaveCanvas() {
    pointerInside.value = false
    clearTimeout(keyboardTimer)
    alignmentGuideService.endKeyboardMove()
  }

  onMounted(() => window.addEventListener('keydown', handleKeyDown))
  onBeforeUnmount(() => {
    window.removeEventListener('keydown', handleKeyDown)
    clearTimeout(keyboardTimer)
  })
  return { gridShown, pointerInside, leaveCanvas }
}
