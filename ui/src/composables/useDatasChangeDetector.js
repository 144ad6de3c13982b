import { watch } from 'vue'
import { deepClone } from '@/utils/deepClone.js'
import { deepEqual } from '@/utils/deepEqual.js'

// A library editor changes the node's `datas` in place. Each real change
// becomes one store update whose undo step is the tree as it was before the
// edit: the current tree with the last recorded `datas` put back.
export function useDatasChangeDetector(store, node, active) {
  let trackedId = null
  let trackedDatas = null
  let snapshot = null

  function track(current) {
    trackedId = current?.id ?? null
    trackedDatas = current?.props?.datas ?? null
    snapshot = trackedDatas ? deepClone(trackedDatas) : null
  }

  function treeBeforeEdit(id) {
    const tree = deepClone(store.canvasComponents)
    const copy = store.findComponentById(tree, id)
    if (copy?.props) copy.props.datas = deepClone(snapshot)
    return tree
  }

  watch(() => node.value?.id, () => track(node.value), { immediate: true })

  watch(
    () => (active.value ? node.value?.props?.datas : undefined),
    (datas, previous) => {
      const current = node.value
      if (!current || !datas) return
      // Just followed, another node, or its datas replaced (undo, load): nothing was edited.
      if (previous === undefined || current.id !== trackedId || datas !== trackedDatas) {
        track(current)
        return
      }
      if (deepEqual(datas, snapshot)) {
        console.log('[RightPanel] 数据无实质变化，跳过更新')
        return
      }
      const before = treeBeforeEdit(current.id)
      snapshot = deepClone(datas)
      try {
        store.updateComponentProps(current.id, { datas }, before)
      } catch (error) {
        console.error('[RightPanel] Store更新调用失败:', error)
      }
    },
    { deep: true }
  )
}
