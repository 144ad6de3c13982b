// Whether and where the resize handles of the selected node show: they follow
// the node through every change of its style.
import { computed, nextTick, ref, watchEffect } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { INTERACTIVE_TYPES, isServiceNode } from '@/components/canvas/CanvasArea/canvasGeometry.js'

const pxText = (v) => typeof v === 'string' && /^-?\d+(\.\d+)?px$/.test(v)

export function useNodeHandles(selected, { elementOf, absolutePosition }) {
  const store = useDesignStore()
  const handlesStyle = ref({ display: 'none' })
  const isInteractive = computed(() => INTERACTIVE_TYPES.has(selected.value?.type))
  const showComponentHandles = computed(() => {
    const node = selected.value
    return Boolean(node) && store.selectedComponentId !== 'canvas' && !isServiceNode(node) && !node.locked
  })

  // Follows what it reads before its first wait: the node, its lock, its and
  // its parents' places and sizes; never the node's whole props tree.
  async function placeHandles() {
    const node = selected.value
    if (!node || store.selectedComponentId === 'canvas' || node.locked) {
      handlesStyle.value = { display: 'none' }
      return
    }
    const pos = absolutePosition(node)
    if (!pos) {
      console.warn(`[Watcher selectedComponent] Position calculation failed for ${node.id}. Hiding handles.`)
      handlesStyle.value = { display: 'none' }
      return
    }
    let width = pxText(node.style?.width) ? node.style.width : null
    let height = pxText(node.style?.height) ? node.style.height : null
    if (!width || !height) {
      // A node sized by its content is measured again when one of its
      // settings is set (a longer text), not when a row deep inside changes.
      Object.values(node.props?.datas ?? node.props ?? {})
      await nextTick()
      const el = elementOf(node.id)
      if (el) {
        if (!width && el.offsetWidth > 0) width = `${el.offsetWidth}px`
        if (!height && el.offsetHeight > 0) height = `${el.offsetHeight}px`
      }
    }
    handlesStyle.value = {
      position: 'absolute', left: `${pos.left}px`, top: `${pos.top}px`,
      width: width ?? '100px', height: height ?? '32px', display: 'block', pointerEvents: 'none'
    }
  }

  watchEffect(placeHandles)
  return { handlesStyle, isInteractive, showComponentHandles }
}
