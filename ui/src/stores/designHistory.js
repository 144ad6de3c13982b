// The edit history of the current window: plain snapshots of its component
// tree, one per step, on an undo and a redo stack, each with the number of
// the project's state it holds.
import { computed, nextTick, reactive, ref, toRaw } from 'vue'
import { openProject } from '@/services/project/openProject'
import { deepClone } from '@/utils/deepClone'
import { deepEqual } from '@/utils/deepEqual'
import { findIn } from './designTree'

export const MAX_HISTORY_LENGTH = 50

// A snapshot leaves its stack when it is applied, so its parts can be taken
// over as they are. A live node stays the object it is: where the snapshot's
// node differs, the differing members are set on it, so an undo on a large
// window redraws only what it changes, and a node moved back keeps its
// `datas` (its drawing and an open editor stay). What the other stack gets
// is a copy of each live node as it was: the snapshot's equal node where
// nothing changed, else a copy taken before the change.
export function takeOverSnapshot(live, snapshot) {
  const liveNodes = toRaw(live).map(toRaw)
  const before = new Map()
  const shown = keepLiveNodes(liveNodes, snapshot, before)
  return { shown: sameItems(shown, liveNodes) ? live : shown, liveCopy: liveNodes.map((node) => before.get(node) ?? deepClone(node)) }
}

function sameItems(a, b) {
  return a.length === b.length && a.every((item, at) => item === b[at])
}

function keepLiveNodes(liveNodes, snapshot, before = null) {
  const byId = new Map(liveNodes.map((node) => [node.id, toRaw(node)]))
  return snapshot.map((node) => {
    const old = byId.get(node.id)
    if (!old) return node
    // An id met twice keeps one live object: the same object twice in a tree would move together.
    byId.delete(node.id)
    if (deepEqual(old, node)) {
      before?.set(old, node)
      return old
    }
    before?.set(old, deepClone(old))
    takeOverChanges(old, node)
    return old
  })
}

// Through the node's reactive proxy, so what draws a member follows it.
function takeOverChanges(old, node) {
  const live = reactive(old)
  for (const key of Object.keys(old)) if (!Object.hasOwn(node, key)) delete live[key]
  for (const [key, value] of Object.entries(node)) {
    if (key === 'children' && Array.isArray(value) && Array.isArray(old.children)) {
      const liveChildren = old.children.map(toRaw)
      const children = keepLiveNodes(liveChildren, value)
      if (!sameItems(children, liveChildren)) live.children = children
    } else if (!deepEqual(old[key], value)) {
      live[key] = value
    }
  }
}

export function useDesignHistory(canvasComponents, selectedComponentId) {
  let undoStack = []
  let redoStack = []
  let applyingHistory = false
  // The property field whose typing made the last undo step, if it still has the focus.
  let fieldInEdit = null

  // The stacks hold plain snapshots; their depths are mirrored for the getters.
  const undoDepth = ref(0)
  const redoDepth = ref(0)
  const canUndo = computed(() => undoDepth.value > 0)
  const canRedo = computed(() => redoDepth.value > 0)

  function touchHistory() {
    undoDepth.value = undoStack.length
    redoDepth.value = redoStack.length
  }

  function clearHistory() {
    undoStack = []
    redoStack = []
    fieldInEdit = null
    touchHistory()
  }

  // `before` is a snapshot the caller took before changing the tree in place
  // (the property editors change `datas` directly); without it the state
  // right now is the state before the edit. An edit that names the `field`
  // of the last step belongs to that step: typing in one field is one step
  // until the field lets go (`endFieldEdit`) or anything else is recorded.
  function recordHistory(before, { field = null } = {}) {
    if (applyingHistory) return
    if (!field || field !== fieldInEdit) {
      undoStack.push({ tree: before ? deepClone(before) : deepClone(canvasComponents.value), state: openProject.state })
      if (undoStack.length > MAX_HISTORY_LENGTH) undoStack.shift()
      redoStack = []
    }
    fieldInEdit = field
    touchHistory()
    console.log('[Store] 记录历史状态，标记项目为未保存')
    openProject.edited()
    setTimeout(() => document.dispatchEvent(new CustomEvent('design-store-changed', { detail: { action: 'recordHistory' } })), 10)
  }

  function endFieldEdit() {
    fieldInEdit = null
  }

  // Shows the step and hands back the step of the tree it replaced.
  // A selected node the step leaves in the window stays selected, so its
  // properties panel stays as it is instead of being taken down and rebuilt.
  // The unsaved mark follows the state shown.
  function applyStep(step) {
    fieldInEdit = null
    applyingHistory = true
    const replaced = openProject.state
    const { shown, liveCopy } = takeOverSnapshot(canvasComponents.value, step.tree)
    if (shown !== canvasComponents.value) canvasComponents.value = shown
    const selected = selectedComponentId.value
    if (selected !== 'canvas' && !findIn(shown, selected)) selectedComponentId.value = null
    nextTick(() => {
      applyingHistory = false
    })
    openProject.restored(step.state)
    return { tree: liveCopy, state: replaced }
  }

  function undo() {
    if (undoStack.length === 0) return
    redoStack.push(applyStep(undoStack.pop()))
    touchHistory()
  }

  function redo() {
    if (redoStack.length === 0) return
    undoStack.push(applyStep(redoStack.pop()))
    touchHistory()
  }

  return { canUndo, canRedo, clearHistory, recordHistory, endFieldEdit, undo, redo }
}
