import { onScopeDispose, shallowRef, watch } from 'vue'

// Nodes new to the drawing enter it in their order, a share per turn of the
// event loop: mounting a large window's hundreds of components in one go
// (opening a project, coming back to a window) would hold the page for as
// long as they all take. Between turns the page answers clicks and drops on
// what is drawn. Nodes already drawn stay; an edit's few new nodes are
// drawn at once.
const FIRST_SHARE = 16
const LARGEST_SHARE = 200
// Mounting time of one turn's share; its layout and paint come on top.
const TURN_MS = 16

export function useNodesInTurns(nodes) {
  const drawn = shallowRef([])
  let admitted = new Set()
  let share = FIRST_SHARE
  let timer = null

  // Draws every node already drawn and up to `room` new ones; tells whether any wait.
  function admit(room) {
    const list = nodes.value
    const next = new Set()
    const shown = []
    for (const node of list) {
      if (!admitted.has(node.id)) {
        if (room === 0) continue
        room -= 1
      }
      next.add(node.id)
      shown.push(node)
    }
    admitted = next
    drawn.value = shown
    return shown.length < list.length
  }

  function nextTurn() {
    timer = setTimeout(() => {
      timer = null
      const start = performance.now()
      const more = admit(share)
      // The share is mounted on the flush that follows, within this task.
      queueMicrotask(() => {
        const perNode = (performance.now() - start) / share
        share = Math.max(1, Math.min(LARGEST_SHARE, Math.floor(TURN_MS / Math.max(perNode, 0.01))))
        if (more) nextTurn()
      })
    }, 0)
  }

  watch(
    () => nodes.value.slice(),
    () => {
      if (admit(FIRST_SHARE) && timer === null) nextTurn()
    },
    { immediate: true }
  )
  onScopeDispose(() => clearTimeout(timer))
  return drawn
}
