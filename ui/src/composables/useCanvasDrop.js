// Drops from the palette onto the canvas: while an item hovers, the container
// section that would take it is marked; the drop places the item.
import { useDesignStore } from '@/stores/designStore.js'
import { dropOnCanvas } from '@/services/editor/paletteDrop.js'
import { isContainerType, isPageMode } from '@/utils/containerType.js'

export function useCanvasDrop(container) {
  const store = useDesignStore()
  let highlighted = null

  // Also at every drop before a container takes it: the container stops the
  // drop, and its section would stay marked.
  function clearHighlight() {
    highlighted?.section.classList.remove('drag-hover')
    highlighted?.wrapper.classList.remove('drag-over-container')
    highlighted = null
  }

  function handleDragOver(event) {
    if (!store.isDraggingComponent) return
    clearHighlight()
    const nodeOf = (wrapper) => wrapper && store.findComponentById(store.canvasComponents, wrapper.getAttribute('data-component-id'))
    for (const el of document.elementsFromPoint(event.clientX, event.clientY)) {
      // A page-mode container refuses the drop, so no section beneath it is offered either.
      if (el.classList.contains('rendered-component') && isPageMode(nodeOf(el))) return
      if (!el.hasAttribute('data-section-id')) continue
      const wrapper = el.closest('.rendered-component')
      const node = nodeOf(wrapper)
      if (!node || !isContainerType(node.type)) continue
      el.classList.add('drag-hover')
      wrapper.classList.add('drag-over-container')
      highlighted = { section: el, wrapper }
      return
    }
  }

  function handleDragLeave(event) {
    if (event.target === container.value) clearHighlight()
  }

  function handleDrop(event) {
    event.preventDefault()
    try {
      const text = event.dataTransfer?.getData('application/json')
      if (!text) {
        console.warn('[handleDrop-Canvas] Failed to get dataTransfer data')
        return
      }
      const data = JSON.parse(text)
      if (!data.type) {
        console.warn('[handleDrop-Canvas] Dropped unknown data type:', data)
        return
      }
      dropOnCanvas(store, data, event.clientX, event.clientY)
    } catch (error) {
      console.error('[handleDrop-Canvas] Error processing drop event:', error)
    } finally {
      clearHighlight()
      store.setDraggingState(false)
    }
  }

  return { clearHighlight, handleDragOver, handleDragLeave, handleDrop }
}
