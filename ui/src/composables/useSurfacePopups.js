// The pop-ups of the controls on a design surface (a select's list, a date
// picker's panel) open inside that surface: in the design's light look and
// within its bounds, never over the editor's toolbar in the editor's theme.
// Element Plus puts every pop-up into one container named by the id prefix
// its components inject; the surface gives its own controls a prefix of its
// own and holds the container of that prefix.
import { onBeforeUnmount, onMounted, provide } from 'vue'
import { ID_INJECTION_KEY, useGetDerivedNamespace } from 'element-plus'

let surfaces = 0

// `host`: an element of the surface that holds nothing else.
export function useSurfacePopups(host) {
  const prefix = `surface${++surfaces}`
  provide(ID_INJECTION_KEY, { prefix, current: 0 })
  const container = document.createElement('div')
  container.id = `${useGetDerivedNamespace().value}-popper-container-${prefix}`
  // Controls set up before the surface is on the page look the container up
  // in the document; it moves into the surface once that is there.
  document.body.appendChild(container)
  onMounted(() => host.value?.appendChild(container))
  onBeforeUnmount(() => container.remove())
  return container
}
