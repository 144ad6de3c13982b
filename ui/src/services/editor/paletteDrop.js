import { nextTick } from 'vue'
import { ElMessage } from 'element-plus'
import { componentManager } from '@/services/registry/ComponentManagerService.js'
import { droppedNode } from '@/components/canvas/CanvasArea/canvasGeometry.js'
import { isContainerType } from '@/utils/containerType.js'

function configOf(name) {
  if (!name) return null
  try {
    return componentManager.getComponentConfig(name)
  } catch {
    return null
  }
}

// Why a palette drop placed nothing, told to the user in these words.
export const REFUSALS = Object.freeze({
  notContainer: '该组件不是容器，不能放入其他组件',
  notLoaded: '该容器的组件代码未能加载，暂时不能放入组件',
  noSection: '该容器没有可放置的区域',
  unavailable: (label) => `组件 "${label}" 的代码未能加载，无法放置`
})

export function refuseDrop(text) {
  console.warn('[PaletteDrop]', text)
  ElMessage.warning(text)
}

// A placed node becomes the single selection once it is drawn, wherever it landed.
function placeSelected(store, node, parentId) {
  const id = store.addComponent(node, parentId)
  nextTick(() => store.selectComponent(id))
  return id
}

// A palette item dropped on the window at a viewport point becomes a
// top-level node there.
export function dropOnCanvas(store, data, clientX, clientY) {
  const content = document.querySelector('.canvas-content')
  const r = content.getBoundingClientRect()
  const point = { x: clientX - r.left + content.scrollLeft, y: clientY - r.top + content.scrollTop }
  return placeSelected(store, droppedNode(data, point, store.gridSize, configOf(data.name), isContainerType(data.type)), null)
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

// A container that shows no section is one whose own code has not drawn it.
export const noSectionRefusal = (wrapper) =>
  wrapper.querySelector(':scope > .custom-component-error, :scope > .component-loading') ? REFUSALS.notLoaded : REFUSALS.noSection

// The section a drop at a viewport point lands in, or null once the user has
// been told why the container takes nothing: one rule for a palette item and
// a node moved there.
export function landingSection(wrapper, clientX, clientY) {
  const section = sectionAt(wrapper, clientX, clientY)
  if (!section) refuseDrop(noSectionRefusal(wrapper))
  return section
}

export function dropIntoContainer(store, container, section, data, clientX, clientY) {
  const r = section.getBoundingClientRect()
  const g = store.gridSize
  const x = Math.round((clientX - r.left + section.scrollLeft) / g) * g
  const y = Math.round((clientY - r.top + section.scrollTop) / g) * g
  const node = droppedNode(data, { x, y }, g, configOf(data.type), isContainerType(data.type))
  node.targetSectionId = section.getAttribute('data-section-id')
  return placeSelected(store, node, container.id)
}
