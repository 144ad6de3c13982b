import { vi } from 'vitest'
import { setActivePinia, createPinia } from 'pinia'
import { useDesignStore } from '@/stores/designStore'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService'

// A design store of the test's own, with a saved project and a quiet console.
export function freshDesignStore() {
  setActivePinia(createPinia())
  projectSaveLoadService.markAsSaved()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  return useDesignStore()
}

export const node = (id, style = {}, extra = {}) => ({ id, type: 'ov-button', style, props: { datas: {} }, ...extra })

export function place(store, ...nodes) {
  for (const n of nodes) store.addComponent(n)
}

export function undoCount(store) {
  let n = 0
  while (store.canUndo) {
    store.undo()
    n++
  }
  return n
}
