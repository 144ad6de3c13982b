import { watch } from 'vue'
import { deepClone } from '@/utils/deepClone.js'
import { deepEqual } from '@/utils/deepEqual.js'

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'url', 'email', 'number', 'password', 'tel', ''])
const isTyping = () => {
  const el = document.activeElement
  return el?.tagName === 'TEXTAREA' || (el?.tagName === 'INPUT' && TEXT_INPUT_TYPES.has(el.type))
}

const changedKeys = (datas, before) =>
  [...new Set([...Object.keys(datas), ...Object.keys(before ?? {})])].filter((key) => !deepEqual(datas[key], before?.[key]))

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
      const changed = changedKeys(datas, snapshot)
      snapshot = deepClone(datas)
      // Typing in one text field of the editor changes one key, keystroke after keystroke: one step.
      const field = changed.length === 1 && isTyping() ? `${current.id}:datas.${changed[0]}` : null
      try {
        store.updateComponentProps(current.id, { datas }, before, { field })
      } catch (error) {
        console.error('[RightPanel] Store更新调用失败:', error)
      }
    },
    { deep: true }
  )
}
