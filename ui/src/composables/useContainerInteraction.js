import { ref } from 'vue'
import { useDesignStore } from '@/stores/designStore.js'
import { REFUSALS, dropIntoContainer, dropOnCanvas, landingSection, refuseDrop } from '@/services/editor/paletteDrop.js'
import { isPageMode } from '@/utils/containerType.js'

// dragover bubbles: only the innermost container answers it, so one around it neither
// turns a refusal into an accept nor stays marked after the drop lands inside.
const answeredEvents = new WeakSet()

export function useContainerInteraction(nodeRef, isContainer) {
  const store = useDesignStore()
  const isDragOverContainer = ref(false)
  const isDragRejected = ref(false)

  function handleContainerDragOver(event) {
    const node = nodeRef.value
    if (!isContainer(node.type) || answeredEvents.has(event)) return
    if (store.isDraggingComponent && store.selectedComponentId === node.id) return
    answeredEvents.add(event)
    if (isPageMode(node)) {
      event.dataTransfer.dropEffect = 'none'
      // dragover repeats while the pointer rests: told once per entry
      if (!isDragRejected.value) console.log(`[Container ${node.id}] 页面容器模式，不允许拖入组件`)
      isDragRejected.value = true
      return
    }
    event.preventDefault()
    event.dataTransfer.dropEffect = event.dataTransfer.effectAllowed === 'copy' ? 'copy' : 'move'
    isDragOverContainer.value = true
  }

  function handleContainerDragLeave() {
    isDragOverContainer.value = false
    isDragRejected.value = false
  }

  // Every node's wrapper takes the drops that land on it: one that is no
  // container places nothing, and says so when a palette item was dropped.
  function handleContainerDrop(event) {
    const node = nodeRef.value
    if (!isContainer(node.type)) {
      if (store.isDraggingComponent && event.dataTransfer?.getData('application/json')) refuseDrop(REFUSALS.notContainer)
      store.setDraggingState(false)
      return
    }
    event.preventDefault()
    event.stopPropagation()
    isDragOverContainer.value = false
    isDragRejected.value = false
    if (isPageMode(node)) {
      console.log(`[Container ${node.id}] 页面容器模式，拒绝放置组件`)
      store.setDraggingState(false)
      return
    }
    const text = event.dataTransfer?.getData('application/json')
    if (!text) return
    try {
      const data = JSON.parse(text)
      const wrapper = event.currentTarget
      const box = wrapper.getBoundingClientRect()
      const { clientX: x, clientY: y } = event
      if (x < box.left || x > box.right || y < box.top || y > box.bottom) {
        dropOnCanvas(store, data, x, y)
      } else if (data.action !== 'add') {
        console.log('[Container Drop] Unknown drag action:', data.action)
      } else {
        const section = landingSection(wrapper, x, y)
        if (section) dropIntoContainer(store, node, section, data, x, y)
      }
    } catch (error) {
      console.error(error instanceof SyntaxError ? '[Container Drop] Failed to parse dragData:' : '[Container Drop] Error processing drop:', error)
    }
    store.setDraggingState(false)
  }

  return { isDragOverContainer, isDragRejected, handleContainerDragOver, handleContainerDragLeave, handleContainerDrop }
}
