// The store's selection: one node, the window itself ('canvas'), or several
// nodes in multi-select mode.
import { nextTick, shallowReactive, watch } from 'vue'
import { findIn } from './designTree'

export function useDesignSelection({ canvasComponents, selectedComponentId, selectedComponentIds, isMultiSelectMode }) {
  // The selected node as a set a node looks itself up in: a look-up follows
  // only its own id, so a new selection redraws the two nodes it changes,
  // not every node of the window.
  const selectedIds = shallowReactive(new Set())
  watch(selectedComponentId, (id, previous) => {
    selectedIds.delete(previous)
    if (id != null) selectedIds.add(id)
  }, { flush: 'sync', immediate: true })

  function isNodeSelected(id) {
    return selectedIds.has(id)
  }

  function selectComponent(id) {
    selectedComponentId.value = id
    nextTick(() => document.dispatchEvent(new CustomEvent('component-selected', { detail: { id } })))
  }

  function clearMultiSelection() {
    isMultiSelectMode.value = false
    selectedComponentIds.value = []
  }

  function toggleComponentSelection(id, ctrlKey = false) {
    if (!ctrlKey) {
      clearMultiSelection()
      selectedComponentId.value = id
    } else {
      // Ctrl adds to the selection there is: a single selected node is its first member.
      const single = selectedComponentId.value
      if (!isMultiSelectMode.value && single && single !== 'canvas' && single !== id && findIn(canvasComponents.value, single)) {
        selectedComponentIds.value = [single]
      }
      isMultiSelectMode.value = true
      const ids = selectedComponentIds.value
      const at = ids.indexOf(id)
      if (at !== -1) {
        ids.splice(at, 1)
        if (ids.length <= 1) {
          isMultiSelectMode.value = false
          selectedComponentId.value = ids[0] ?? null
          selectedComponentIds.value = []
        }
      } else {
        ids.push(id)
        selectedComponentId.value = null
      }
    }
    console.log('[DesignStore] 切换组件选择:', {
      id,
      ctrlKey,
      isMultiSelectMode: isMultiSelectMode.value,
      selectedComponentIds: [...selectedComponentIds.value],
      selectedComponentId: selectedComponentId.value
    })
  }

  function selectAllComponents() {
    const ids = canvasComponents.value.map((node) => node.id)
    if (ids.length >= 2) {
      selectedComponentIds.value = ids
      isMultiSelectMode.value = true
      selectedComponentId.value = null
    } else if (ids.length === 1) {
      selectedComponentId.value = ids[0]
    }
  }

  return { isNodeSelected, selectComponent, clearMultiSelection, toggleComponentSelection, selectAllComponents }
}
