// An editor is kept for its kind while the selection moves from node to node,
// so what it derives from a node's datas (defaults filled in, local fields)
// is set up again for each datas it is given. The run is synchronous with the
// prop's change, so nothing is drawn, and no write reaches the design, from
// the datas it has left.
//
// Watchers the set-up makes belong to the datas it was given: they stop when
// the next datas comes, so a rule bound to one node's member neither fires
// for the change of node nor acts later on a node no longer shown.
//
// `putAway` closes what the editor opened for the datas shown (its dialogs
// and their working copies): it runs when that datas is left, for another
// one or because the editor is put away, kept for later or gone.
import { effectScope, onScopeDispose, watch } from 'vue'
import { onDatasLeft, provideDatasShown } from './useDatasLeft.js'

export function useDatasSetUp(props, setUp, putAway = null) {
  let scope = null
  if (setUp) {
    watch(
      () => props.datas,
      (datas) => {
        scope?.stop()
        scope = effectScope(true)
        scope.run(() => setUp(datas))
      },
      { immediate: true, flush: 'sync' }
    )
    onScopeDispose(() => scope?.stop())
  }
  if (putAway) onDatasLeft(() => props.datas, putAway)
  provideDatasShown(() => props.datas)
}
