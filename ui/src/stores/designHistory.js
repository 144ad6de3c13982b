// The edit history of the current window: plain snapshots of its component
// tree, one per step, on an undo and a redo stack.
import { computed, nextTick, ref, toRaw } from 'vue'
import { projectSaveLoadService } from '@/services/projectSaveLoadService'
import { deepClone } from '@/utils/deepClone'
import { deepEqual } from '@/utils/deepEqual'

export const MAX_HISTORY_LENGTH = 50

// A snapshot leaves its stack when it is applied, so its nodes can be taken
// over as they are; where a snapshot node equals the live one, the live
// object stays, so an undo on a large window redraws only the nodes it
// changes. The snapshot node set aside is then a copy of that live node that
// nothing else holds: the other stack's snapshot of the live tree is made of
// those, and only the changed nodes are copied.
export function takeOverSnapshot(live, snapshot) {
  const liveNodes = toRaw(live).map(toRaw)
  const spares = new Map()
  const shown = keepUnchangedNodes(liveNodes, snapshot, spares)
  return { shown, liveCopy: liveNodes.map((node) => spares.get(node) ?? deepClone(node)) }
}

function keepUnchangedNodes(liveNodes, snapshot, spares = null) {
  const byId = new Map(liveNodes.map((node) => [node.id, toRaw(node)]))
  return snapshot.map((node) => {
    const old = byId.get(node.id)
    if (!old) return node
    // An id met twice keeps one live object: the same object twice in a tree would move together.
    byId.delete(node.id)
    if (deepEqual(old, node)) {
      spares?.set(old, node)
      return old
    }
    if (Array.isArray(node.children) && Array.isArray(old.children)) node.children = keepUnchangedNodes(old.children, node.children)
    return node
  })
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
      undoStack.push(before ? deepClone(before) : deepClone(canvasComponents.value))
      if (undoStack.length > MAX_HISTORY_LENGTH) undoStack.shift()
      redoStack = []
    }
    fieldInEdit = field
    touchHistory()
    console.log('[Store] 记录历史状态，标记项目为未保存')
    projectSaveLoadService.markAsUnsaved()
    setTimeout(() => document.dispatchEvent(new CustomEvent('design-store-changed', { detail: { action: 'recordHistory' } })), 10)
  }

  function endFieldEdit() {
    fieldInEdit = null
  }

  // Shows `snapshot` and hands back the snapshot of the tree it replaced.
  function applySnapshot(snapshot) {
    fieldInEdit = null
    applyingHistory = true
    const { shown, liveCopy } = takeOverSnapshot(canvasComponents.value, snapshot)
    canvasComponents.value = shown
    selectedComponentId.value = null
    nextTick(() => {
      applyingHistory = false
    })
    return liveCopy
  }

  function undo() {
    if (undoStack.length === 0) return
    redoStack.push(applySnapshot(undoStack.pop()))
    touchHistory()
  }

  function redo() {
    if (redoStack.length === 0) return
    undoStack.push(applySnapshot(redoStack.pop()))
    touchHistory()
  }

  return { canUndo, canRedo, clearHistory, recordHistory, endFieldEdit, undo, redo }
}
