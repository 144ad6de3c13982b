import { onBeforeUnmount, onMounted, shallowRef, watch } from 'vue'

// The service announces every change of its own: "project-status-changed"
// when the flag or the save time moves, "project-state-changed" for a name,
// a new or an opened project. Those and the edits' events keep the copy
// current, so no timer asks the service while the editor waits.
const DOCUMENT_EVENTS = ['project-status-changed', 'project-state-changed', 'design-store-changed', 'component-property-changed']

// The toolbar's reactive copy of the open project's name, unsaved flag and
// last-save time. A refresh that finds the same values changes no ref, so
// nothing renders again.
export function useProjectStateCopy(projectService, store) {
  const projectName = shallowRef(projectService.getProjectName())
  const hasUnsavedChanges = shallowRef(projectService.getHasUnsavedChanges())
  const lastSaveTime = shallowRef(projectService.getLastSaveTime())

  function refresh() {
    projectName.value = projectService.getProjectName()
    hasUnsavedChanges.value = projectService.getHasUnsavedChanges()
    lastSaveTime.value = projectService.getLastSaveTime()
  }

  // Undo, redo and switching windows raise no event of their own. Each
  // source is compared by itself, not deeply: the tree's edits come as the
  // events above, and walking the whole tree on every drag step would cost.
  watch([() => store.canUndo, () => store.canRedo, () => store.canvasComponents], refresh)

  onMounted(() => {
    refresh()
    for (const name of DOCUMENT_EVENTS) document.addEventListener(name, refresh)
    window.addEventListener('storage', refresh)
  })
  onBeforeUnmount(() => {
    for (const name of DOCUMENT_EVENTS) document.removeEventListener(name, refresh)
    window.removeEventListener('storage', refresh)
  })

  return { projectName, hasUnsavedChanges, lastSaveTime, refresh }
}
