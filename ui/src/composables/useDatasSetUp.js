// An editor is kept for its kind while the selection moves from node to node,
// so what it derives from a node's datas (defaults filled in, local fields)
// is set up again for each datas it is given. The run is synchronous with the
// prop's change, so nothing is drawn, and no write reaches the design, from
// the datas it has left.
//
// Watchers the set-up makes belong to the datas it was given: they stop when
// the next datas comes, so a rule bound to one node's member neither fires
// for the change of node nor acts later on a node no longer shown. They stop
// as well while the editor is put away (kept for later): a change an undo, a
// host or the canvas makes to the hidden node is no edit of the user's, and
// nothing the user does not see may answer it. Shown again, the editor is set
// up anew on the datas it is handed then, as a fresh editor would be.
//
// `putAway` closes what the editor opened for the datas shown (its dialogs
// and their working copies): it runs when that datas is left, for another
// one or because the editor is put away, kept for later or gone.
import { effectScope, getCurrentInstance, nextTick, onActivated, onDeactivated, onScopeDispose, watch } from 'vue'
import { onDatasLeft, provideDatasShown } from './useDatasLeft.js'

export function useDatasSetUp(props, setUp = null, putAway = null) {
  if (setUp) {
    let scope = null
    const leave = () => {
      scope?.stop()
      scope = null
    }
    const setUpOn = (datas) => {
      leave()
      scope = effectScope(true)
      scope.run(() => setUp(datas))
    }
    watch(() => props.datas, setUpOn, { immediate: true, flush: 'sync' })
    onDeactivated(leave)
    // Handed another datas on the way back, the editor was set up on it already.
    onActivated(() => {
      if (!scope) setUpOn(props.datas)
    })
    onScopeDispose(leave)
  }
  if (putAway) onDatasLeft(() => props.datas, putAway)
  closeListsWhenLeft(() => props.datas)
  provideDatasShown(() => props.datas)
  holdDrawingWhilePutAway()
}

// A list whose panel is hidden for it (its editor put away while it was open,
// by a selection no click made) still holds that it is open, and in the
// program's web view the first click on it, shown again, closes it rather
// than opening it. Each list in the editor is closed when the datas it was
// opened for is left.
function closeListsWhenLeft(shown) {
  const editor = getCurrentInstance()
  onDatasLeft(shown, () => {
    for (const part of componentsIn(editor.vnode)) if (part.type.name === 'ElSelect' && !part.isUnmounted) part.proxy.blur()
  })
}

// A kept editor still reads the datas it last showed, and a control drawn
// again there (a list taking its value's label) would answer a change no one
// sees. Put away, no component of the editor draws, once it has drawn what
// `putAway` closed; shown again, each draws what changed meanwhile, as a fresh
// one would. The editor is put away as the kept one (an editor loaded on
// demand is kept as its loader, whose flag alone says so): its own hooks say
// when.
function holdDrawingWhilePutAway() {
  const editor = getCurrentInstance()
  const parts = () => componentsIn(editor.vnode)
  let keptAway = false
  onDeactivated(() => {
    keptAway = true
    nextTick(() => {
      if (keptAway) parts().forEach((part) => part.effect?.pause())
    })
  })
  onActivated(() => {
    keptAway = false
    parts().forEach((part) => part.effect?.resume())
  })
}

// The editor and every component drawn inside it, its dialogs' included.
function componentsIn(vnode, found = []) {
  if (vnode?.component) {
    found.push(vnode.component)
    componentsIn(vnode.component.subTree, found)
  } else if (Array.isArray(vnode?.children)) {
    for (const child of vnode.children) if (child && typeof child === 'object') componentsIn(child, found)
  }
  return found
}
