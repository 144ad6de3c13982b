// What an editor opens or starts for the node it shows (its dialogs, a
// question, a picker's dialog, an upload to choose) belongs to that node's
// datas: it is put away when another datas takes its place or the editor is
// put away (kept for later or gone), so nothing it answers later reaches the
// next node, nor one no longer shown.
import { inject, onDeactivated, onScopeDispose, provide, watch } from 'vue'

const SHOWN = Symbol('datas shown')

export function onDatasLeft(shown, leave) {
  watch(shown, leave, { flush: 'sync' })
  onDeactivated(leave)
  onScopeDispose(leave)
}

// An editor hands the getter of the datas it shows to the parts inside it.
export const provideDatasShown = (shown) => provide(SHOWN, shown)

// The getter of the datas shown by the editor a part is placed in; null
// outside any editor.
export const injectDatasShown = () => inject(SHOWN, null)

// For a part placed inside an editor (the image and icon picker); outside
// any editor there is no node to leave.
export function onShownDatasLeft(leave) {
  const shown = injectDatasShown()
  if (shown) onDatasLeft(shown, leave)
}
