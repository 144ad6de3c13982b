// Mounting the panels the way the editor does: Element Plus, a router with the
// pages they lead to, and a fresh design store with one window.
import 'fake-indexeddb/auto'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { afterAll, afterEach, beforeEach, vi } from 'vitest'
import { useDesignStore } from '@/stores/designStore.js'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService.js'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'

// Mounting whole Element Plus forms is slow on a machine busy with builds.
vi.setConfig({ testTimeout: 180000 })

// The database service reads its store on import; that read must end before
// the file's environment closes.
afterAll(() => componentDatabaseService.loading)

const Blank = { template: '<div />' }

export function freshEditor() {
  const pinia = createPinia()
  setActivePinia(pinia)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/documentation', '/component-manager'].map((path) => ({ path, component: Blank }))
  })
  projectSaveLoadService.markAsSaved()
  const store = useDesignStore()
  store.initializeDesigner()
  return { pinia, router, store }
}

const mounted = []

export async function mountWith(component, { pinia, router }, { components = {}, props = {} } = {}) {
  const wrapper = mount(component, { props, global: { plugins: [ElementPlus, pinia, router], components }, attachTo: document.body })
  mounted.push(wrapper)
  await flushPromises()
  return wrapper
}

// Panels listen on the document; a test's panels must not hear the next one.
export function unmountAll() {
  for (const wrapper of mounted.splice(0)) wrapper.unmount()
  document.body.innerHTML = ''
}

// Typing without leaving the field: `setValue` also sends "change".
export async function typeOnly(input, text) {
  input.element.value = text
  await input.trigger('input')
}

export function quiet() {
  for (const level of ['log', 'warn', 'error', 'debug']) vi.spyOn(console, level).mockImplementation(() => {})
}

export async function type(wrapper, selector, text) {
  const input = wrapper.find(`${selector} input`)
  await input.setValue(text)
  await flushPromises()
  return input
}

export { flushPromises }

// Every test of the file gets a fresh editor in the returned object.
export function withFreshEditor() {
  const editor = {}
  beforeEach(() => {
    quiet()
    Object.assign(editor, freshEditor())
  })
  afterEach(() => {
    vi.restoreAllMocks()
    unmountAll()
  })
  return editor
}
