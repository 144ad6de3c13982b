// An editor is kept for its kind while the selection moves from node to node,
// so what it derives from a node's datas (defaults filled in, local fields,
// open dialogs) is set up again for each datas it is given. The run is
// synchronous with the prop's change, so nothing is drawn, and no write
// reaches the design, from the datas it has left.
import { watch } from 'vue'

export function useDatasSetUp(props, setUp) {
  watch(() => props.datas, (datas, previous) => setUp(datas, previous), { immediate: true, flush: 'sync' })
}
