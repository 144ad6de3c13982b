import { ref } from 'vue'
import { useDesignStore } from '@/stores/design.js'
import { dropIntoContainer, dropOnCanvas, sectionAt } from '@/services/paletteDrop.js'
import { isPageMode } from '@/utils/containerType.js'

export function useContainerInteraction(nodeRef, isContainer) {
  const store = useDesignStore()
  const isDragOverContainer = ref(false)

  function handleContainerDragOver(event) {
    const node = nodeRef.value
    if (!isContainer(node.type)) return
    if (store.isDraggingComponent && store.selectedComponentId === node.id) return
    if (isPageMode(node)) {
      event.dataTransfer.dropEffect = 'none'
      return
    }
    event.preventDefault()
    event.dataTransfer.dropEffect = event.dataTransfer.effectAllowed === 'copy' ? 'copy' : 'move'
    isDragOverContainer.value = true
  }

  function handleContainerDragLeave() {
    isDragOverContainer.value = false
  }

  function handleContainerDrop(event) {
    const node = nodeRef.value
    if (!isContainer(node.type)) return
    event.preventDefault()
    event.stopPropagation()
    isDragOverContainer.value = false
    if (isPageMode(node)) {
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
        const section = sectionAt(wrapper, x, y)
        if (section) dropIntoContainer(store, node, section, data, x, y)
        else console.warn(`[Container Drop] 容器 ${node.id} 没有可放置的区域`)
      }
    } catch (error) {
      console.error(error instanceof SyntaxError ? '[Container Drop] Failed to parse dragData:' : '[Container Drop] Error processing drop:', error)
    }
    store.setDraggingState(false)
  }

  return { isDragOverContainer, handleContainerDragOver, handleContainerDragLeave, handleContainerDrop }
}
