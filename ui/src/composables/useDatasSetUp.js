// An editor is kept for its kind while the selection moves from node to node,
// so what it derives from a node's datas (defaults filled in, local fields,
// open dialogs) is set up again for each datas it is given. The run is
// synchronous with the prop's change, so nothing is drawn, and no write
// reaches the design, from the datas it has left.
//
// Watchers the set-up makes belong to the datas it was given: they stop when
// the next datas comes, so a rule bound to one node's member neither fires
// for the change of node nor acts later on a node no longer shown.
import { effectScope, onScopeDispose, watch } from 'vue'
import { provideDatasShown } from './useDatasLeft.js'

export function useDatasSetUp(props, setUp) {
  let scope = null
  watch(
    () => props.datas,
    (datas, previous) => {
      scope?.stop()
      scope = effectScope(true)
      scope.run(() => setUp(datas, previous))
    },
    { immediate: true, flush: 'sync' }
  )
  onScopeDispose(() => scope?.stop())
  provideDatasShown(() => props.datas)
}
