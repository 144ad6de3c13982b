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
// edit: the current tree with the last recorded `datas` put back. `datas` is
// what the editor is given: the node's own, or for a node without one an
// empty object that joins the node with the first change made to it.
//
// An editor set up for a node may fill in fields the node lacks. That is a
// change of the design like any other: once the editor is drawn, what it
// wrote since the node was followed is recorded as one step, so showing a
// node never changes it unseen. A node made in this program holds its
// editor's defaults from the start, and showing it writes nothing.
export function useDatasChangeDetector(store, node, datas, active) {
  let trackedId = null
  let trackedDatas = null
  let snapshot = null

  function track() {
    trackedId = node.value?.id ?? null
    trackedDatas = node.value ? datas.value : null
    snapshot = trackedDatas ? deepClone(trackedDatas) : null
  }

  // A datas not yet the node's own was not there before the edit either.
  function treeBeforeEdit(id, attached) {
    const tree = deepClone(store.canvasComponents)
    const copy = store.findComponentById(tree, id)
    if (copy?.props && attached) copy.props.datas = deepClone(snapshot)
    else if (copy?.props) delete copy.props.datas
    return tree
  }

  watch(() => node.value?.id, track, { immediate: true })

  watch(
    () => (active.value ? datas.value : undefined),
    (current, previous) => {
      const shown = node.value
      if (!shown || !current) return
      // Another node, or its datas replaced (undo, redo, a load): nothing was edited.
      if (shown.id !== trackedId || current !== trackedDatas) {
        track()
        return
      }
      if (deepEqual(current, snapshot)) {
        if (previous !== undefined) console.log('[RightPanel] 数据无实质变化，跳过更新')
        return
      }
      const before = treeBeforeEdit(shown.id, shown.props?.datas === current)
      const changed = changedKeys(current, snapshot)
      snapshot = deepClone(current)
      // Typing in one text field of the editor changes one key, keystroke after keystroke: one step.
      const field = previous !== undefined && changed.length === 1 && isTyping() ? `${shown.id}:datas.${changed[0]}` : null
      try {
        store.updateComponentProps(shown.id, { datas: current }, before, { field })
      } catch (error) {
        console.error('[RightPanel] Store更新调用失败:', error)
      }
    },
    { deep: true }
  )
}
