// The canvas's keys while the pointer is over it: grid, delete, undo and redo,
// copy and paste, and arrow moves that the guides may pull onto a line; and
// the hand-back of the keys from a control on the canvas that took the focus.
import { onBeforeUnmount, onMounted, ref } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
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

// A control on the canvas that took the focus (an input, a select's field)
// keeps its own keys until the user hands them back: Escape, or a press on
// the canvas, on another node or on the frame of its own node (the node's
// wrapper outside the control, its drag tab, the resize handles). Presses in
// the surface's pop-ups belong to the control.
function pressHandsKeysBack(target, focused) {
  if (target.closest('.surface-popups')) return false
  const pressedNode = target.closest('.rendered-component')
  return pressedNode !== focused.closest('.rendered-component') || target === pressedNode || Boolean(target.closest('.drag-handle'))
}

export function useCanvasKeyboard({ selected, isGroupSelected, moveGroup, suggestIn, surface }) {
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

  const focusedControl = () => {
    const focused = document.activeElement
    return isInput(focused) && surface.value?.contains(focused) ? focused : null
  }

  function releaseControl(event) {
    const focused = focusedControl()
    if (focused && pressHandsKeysBack(event.target, focused)) focused.blur()
  }

  // Before the control sees it: a select keeps its Escape to itself.
  function handleEscape(event) {
    if (event.key === 'Escape' && focusedControl() === event.target) event.target.blur()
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

  onMounted(() => {
    window.addEventListener('keydown', handleKeyDown)
    window.addEventListener('keydown', handleEscape, true)
  })
  onBeforeUnmount(() => {
    window.removeEventListener('keydown', handleKeyDown)
    window.removeEventListener('keydown', handleEscape, true)
    clearTimeout(keyboardTimer)
  })
  return { gridShown, pointerInside, leaveCanvas, releaseControl }
}
