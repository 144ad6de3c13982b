import { nextTick } from 'vue'
import { componentManager } from '@/services/ComponentManagerService.js'
import { droppedNode } from '@/components/CanvasArea/canvasGeometry.js'
import { isContainerType } from '@/utils/containerType.js'

function configOf(name) {
  if (!name) return null
  try {
    return componentManager.getComponentConfig(name)
  } catch {
    return null
  }
}

// A palette item dropped on the window at a viewport point becomes a
// top-level node there, which is then the single selection.
export function dropOnCanvas(store, data, clientX, clientY) {
  const content = document.querySelector('.canvas-content')
  const r = content.getBoundingClientRect()
  const point = { x: clientX - r.left + content.scrollLeft, y: clientY - r.top + content.scrollTop }
  const node = droppedNode(data, point, store.gridSize, configOf(data.name), isContainerType(data.type))
  store.addComponent(node, null)
  nextTick(() => {
    const list = store.canvasComponents
    if (list.length) store.selectComponent(list[list.length - 1].id)
  })
}

const shown = (el) => el.getClientRects().length > 0

// The sections a container carries itself, not those of containers inside it.
export function ownSections(wrapper) {
  return [...wrapper.querySelectorAll('[data-section-id]')].filter((el) => el.closest('.rendered-component') === wrapper)
}

// The section of a container at a viewport point: the one under the point,
// else the one it shows (for tabs, the active tab's); null when it shows none.
export function sectionAt(wrapper, clientX, clientY) {
  const own = ownSections(wrapper)
  const under = document.elementsFromPoint(clientX, clientY).find((el) => own.includes(el))
  return under ?? shownSection(wrapper)
}

export const shownSection = (wrapper) => ownSections(wrapper).find(shown) ?? null

export function dropIntoContainer(store, container, section, data, clientX, clientY) {
  const r = section.getBoundingClientRect()
  const g = store.gridSize
  const x = Math.round((clientX - r.left + section.scrollLeft) / g) * g
  const y = Math.round((clientY - r.top + section.scrollTop) / g) * g
  const node = droppedNode(data, { x, y }, g, configOf(data.type), isContainerType(data.type))
  node.targetSectionId = section.getAttribute('data-section-id')
  store.addComponent(node, container.id)
}
