import { onScopeDispose, shallowRef, watch } from 'vue'
import { shareOfTurn } from '@/utils/jobsInTurns.js'

// Each window's nodes are drawn in a layer of their own, the shown window's
// layer first. Nodes new to the shown layer enter it in their order, a share
// per turn of the event loop: mounting a large window's hundreds of components
// in one go (opening a project, coming back to a window) would hold the page
// for as long as they all take. Between turns the page answers clicks and drops
// on what is drawn. Nodes already drawn stay; an edit's few new nodes are drawn
// at once. A window left keeps its layer, hidden by the caller, and loses its
// nodes a share per turn once the shown window is drawn whole: taking hundreds
// down in one go holds the page as long. Coming back to a window whose layer is
// still there shows what is left of it. Of the nodes not yet drawn, those the
// view shows go first: what the user sees is whole long before the window is,
// the nodes scrolled away (hidden until they come near) after it.
const FIRST_SHARE = 16
const LARGEST_SHARE = 200
// Mounting or unmounting time of one turn's share; layout and paint come on top.
const TURN_MS = 16
// The same for a window drawn for the first time (the first window of a
// project just opened): nothing of it is there yet to answer for, and each
// turn's layout and paint of the canvas cost as much again as its share, so
// fewer, longer turns bring the whole window sooner.
const FIRST_DRAW_TURN_MS = 32

// `windowKey()` names the window the nodes belong to; `viewTest()` gives, for
// the turn at hand, a test of whether the view shows a node, or null while the
// view is not known. Gives the layers as [{ key, nodes }], shown first, each
// turn a new list of new objects for the layers that changed.
export function useNodesInTurns(windowKey, nodes, { viewTest = () => null } = {}) {
  const layers = shallowRef([])
  let admitted = new Set()
  // the time one node took to mount or unmount in the last turn, once known
  const perNode = { mount: null, unmount: null }
  // the windows drawn whole once
  const drawnBefore = new Set()
  let timer = null

  const shown = () => layers.value[0]
  const turnMs = (kind) => (kind === 'mount' && !drawnBefore.has(shown().key) ? FIRST_DRAW_TURN_MS : TURN_MS)
  const shareOf = (kind) => shareOfTurn(turnMs(kind), perNode[kind], FIRST_SHARE, LARGEST_SHARE)

  // Up to `room` of the nodes not yet drawn, those in view first, each group
  // in the window's order.
  function newcomers(room) {
    const fresh = nodes.value.filter((node) => !admitted.has(node.id))
    const shows = fresh.length > room ? viewTest() : null
    if (!shows) return fresh.slice(0, room)
    const seen = []
    const unseen = []
    for (const node of fresh) (shows(node) ? seen : unseen).push(node)
    return seen.length >= room ? seen.slice(0, room) : [...seen, ...unseen.slice(0, room - seen.length)]
  }

  // Draws every node already drawn and up to `room` new ones, in the window's
  // order; gives how many new.
  function admit(room) {
    const entering = newcomers(room)
    const next = new Set([...admitted, ...entering.map((node) => node.id)])
    const drawn = nodes.value.filter((node) => next.has(node.id))
    admitted = new Set(drawn.map((node) => node.id))
    layers.value = [{ key: shown().key, nodes: drawn }, ...layers.value.slice(1)]
    return entering.length
  }

  // The oldest layer left loses up to `count` of its last nodes, and goes once
  // empty; gives how many went.
  function takeDown(count) {
    const kept = layers.value.slice(0, -1)
    const { key, nodes: drawn } = layers.value.at(-1)
    const rest = drawn.slice(0, Math.max(0, drawn.length - count))
    layers.value = rest.length ? [...kept, { key, nodes: rest }] : kept
    return drawn.length - rest.length
  }

  const waiting = () => shown().nodes.length < nodes.value.length

  function nextTurn() {
    timer = setTimeout(() => {
      timer = null
      const kind = waiting() ? 'mount' : 'unmount'
      const start = performance.now()
      const count = kind === 'mount' ? admit(shareOf(kind)) : takeDown(shareOf(kind))
      // The share is mounted or unmounted on the flush that follows, within this task.
      queueMicrotask(() => {
        if (count > 0) perNode[kind] = (performance.now() - start) / count
        if (!waiting()) drawnBefore.add(shown().key)
        if (waiting() || layers.value.length > 1) nextTurn()
      })
    }, 0)
  }

  function showWindow(key) {
    // What a node of another window took says nothing of this one's (the
    // last of a large window are often those far from the view, drawn without
    // their controls): its first turns start from the first share again.
    perNode.mount = null
    const left = layers.value.filter((layer) => layer.key !== key)
    const back = layers.value.find((layer) => layer.key === key)
    admitted = new Set(back?.nodes.map((node) => node.id))
    layers.value = [back ?? { key, nodes: [] }, ...left]
  }

  watch(
    () => [windowKey(), nodes.value.slice()],
    ([key]) => {
      // A window shown anew shares its first turn with the rest of the
      // editor's change (its tab, the panel): it gets half a turn's nodes.
      const anew = shown()?.key !== key
      if (anew) showWindow(key)
      admit(anew ? Math.min(FIRST_SHARE, Math.ceil(shareOf('mount') / 2)) : FIRST_SHARE)
      if (!waiting()) drawnBefore.add(key)
      if ((waiting() || layers.value.length > 1) && timer === null) nextTurn()
    },
    { immediate: true }
  )
  onScopeDispose(() => clearTimeout(timer))
  return layers
}
