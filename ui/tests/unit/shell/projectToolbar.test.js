import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus, { ElMessageBox } from 'element-plus'
import { createRouter, createMemoryHistory } from 'vue-router'
import { createPinia } from 'pinia'
import { defineComponent, h, reactive } from 'vue'

const service = vi.hoisted(() => ({
  getHasUnsavedChanges: vi.fn(),
  saveProject: vi.fn(),
  saveProjectAs: vi.fn(),
  loadProject: vi.fn(),
  createNewProject: vi.fn(),
  markAsUnsaved: vi.fn(),
  getProjectName: vi.fn(() => '未命名项目'),
  getLastSaveTime: vi.fn(() => null),
  setProjectName: vi.fn(),
  getAutoSaveInterval: vi.fn(() => 5),
  setAutoSaveInterval: vi.fn()
}))
vi.mock('@/services/project/projectSaveLoadService.js', () => ({ projectSaveLoadService: service, UNTITLED_PROJECT: '未命名项目' }))

import { confirmSaveFirst } from '@/components/shell/ProjectManagement/saveFirst.js'
import ProjectManagement from '@/components/shell/ProjectManagement/ProjectManagement.vue'
import { EditorPropertyMonitor } from '@/services/editor/EditorPropertyMonitor.js'
import { useProjectStateCopy } from '@/components/shell/ProjectManagement/projectStateCopy.js'

// How the save question was answered: resolve = "保存", reject with the action otherwise.
const answer = (choice) => ({
  confirm: vi.fn(() => (choice === 'save' ? Promise.resolve('confirm') : Promise.reject(choice)))
})

beforeEach(() => {
  vi.clearAllMocks()
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

describe('asking to save first', () => {
  it.each([
    // unsaved, answer, save result, goes on, saves
    [false, 'save', true, true, false],
    [true, 'save', true, true, true],
    [true, 'save', false, false, true],
    [true, 'cancel', true, true, false],
    [true, 'close', true, true, false]
  ])('unsaved %s, answered %s, save gives %s: goes on %s', async (unsaved, choice, saved, goesOn, saves) => {
    service.saveProject.mockResolvedValue(saved)
    const box = answer(choice)
    expect(await confirmSaveFirst(unsaved, service, box)).toBe(goesOn)
    expect(box.confirm).toHaveBeenCalledTimes(unsaved ? 1 : 0)
    expect(service.saveProject).toHaveBeenCalledTimes(saves ? 1 : 0)
  })

  it('asks with the save box texts', async () => {
    const box = answer('cancel')
    await confirmSaveFirst(true, service, box)
    expect(box.confirm).toHaveBeenCalledWith('当前项目有未保存的更改，是否保存？', '保存确认',
      expect.objectContaining({ confirmButtonText: '保存', cancelButtonText: '不保存', type: 'warning', distinguishCancelAndClose: true }))
  })
})

function mountToolbar() {
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
  return mount(ProjectManagement, { global: { plugins: [ElementPlus, router, createPinia()] }, attachTo: document.body })
}

const button = (wrapper, text) => wrapper.findAll('button').find((b) => b.text() === text)
const dialogButton = (text) => [...document.querySelectorAll('.el-dialog button')].find((b) => b.textContent.trim() === text)

describe('New and Open with unsaved changes', () => {
  it.each([
    // command, answer, save result, then runs
    ['打开', 'cancel', true, true],
    ['打开', 'close', true, true],
    ['打开', 'save', true, true],
    ['打开', 'save', false, false],
    ['新建', 'cancel', true, true],
    ['新建', 'save', false, false]
  ])('%s after %s with save %s: runs %s', async (command, choice, saved, runs) => {
    service.getHasUnsavedChanges.mockReturnValue(true)
    service.saveProject.mockResolvedValue(saved)
    service.loadProject.mockResolvedValue(true)
    vi.spyOn(ElMessageBox, 'confirm').mockImplementation(answer(choice).confirm)
    const wrapper = mountToolbar()
    await button(wrapper, command).trigger('click')
    await flushPromises()
    if (command === '新建') {
      expect(document.body.textContent).toContain('确定要新建项目吗？当前未保存的更改将丢失。')
      dialogButton('确认').click()
      await flushPromises()
    }
    const action = command === '打开' ? service.loadProject : service.createNewProject
    expect(action).toHaveBeenCalledTimes(runs ? 1 : 0)
    if (command === '打开' && runs) expect(service.loadProject).toHaveBeenCalledWith()
    wrapper.unmount()
  })
})

describe('the toolbar\'s copy of the project state', () => {
  // A component that shows the copy and counts its renders; `reads()` counts
  // how often the copy asked the service.
  function mountCopy(state, store) {
    let reads = 0
    const fake = {
      getProjectName: () => { reads += 1; return state.name },
      getHasUnsavedChanges: () => state.unsaved,
      getLastSaveTime: () => state.savedAt
    }
    let renders = 0
    const Shown = defineComponent(() => {
      const copy = useProjectStateCopy(fake, store)
      return () => {
        renders += 1
        return h('span', `${copy.projectName.value} ${copy.hasUnsavedChanges.value} ${copy.lastSaveTime.value?.getTime()}`)
      }
    })
    return { wrapper: mount(Shown), renders: () => renders, reads: () => reads }
  }
  const targets = { document, window }

  it.each([
    ['document', 'project-status-changed'],
    ['document', 'project-state-changed'],
    ['document', 'design-store-changed'],
    ['document', 'component-property-changed'],
    ['window', 'storage']
  ])('follows the %s event "%s", renders nothing again for the same values, and stops listening at unmount', async (where, name) => {
    const raise = () => targets[where].dispatchEvent(new CustomEvent(name))
    const state = { name: 'a', unsaved: false, savedAt: new Date(1000) }
    const { wrapper, renders, reads } = mountCopy(state, reactive({ canUndo: false, canRedo: false, canvasComponents: [] }))
    await flushPromises()
    const settled = renders()
    raise()
    await flushPromises()
    expect(renders()).toBe(settled)
    Object.assign(state, { name: 'b', unsaved: true, savedAt: new Date(2000) })
    raise()
    await flushPromises()
    expect(wrapper.text()).toBe('b true 2000')
    wrapper.unmount()
    const asked = reads()
    raise()
    expect(reads()).toBe(asked)
  })

  it('follows undo, redo and another window of the design store', async () => {
    const state = { name: 'a', unsaved: false, savedAt: null }
    const store = reactive({ canUndo: false, canRedo: false, canvasComponents: [] })
    const { wrapper } = mountCopy(state, store)
    for (const [change, name] of [[() => { store.canUndo = true }, 'b'], [() => { store.canRedo = true }, 'c'], [() => { store.canvasComponents = [] }, 'd']]) {
      state.name = name
      change()
      await flushPromises()
      expect(wrapper.text()).toBe(`${name} false undefined`)
    }
    wrapper.unmount()
  })

  it('asks to save first when the service turned unsaved without telling the toolbar', async () => {
    service.getHasUnsavedChanges.mockReturnValue(false)
    service.loadProject.mockResolvedValue(true)
    const confirm = vi.spyOn(ElMessageBox, 'confirm').mockImplementation(answer('cancel').confirm)
    const wrapper = mountToolbar()
    await flushPromises()
    service.getHasUnsavedChanges.mockReturnValue(true)
    await button(wrapper, '打开').trigger('click')
    await flushPromises()
    expect(confirm).toHaveBeenCalledTimes(1)
    expect(service.loadProject).toHaveBeenCalledTimes(1)
    wrapper.unmount()
  })
})

describe('save shortcut', () => {
  it.each([
    [{ key: 's', ctrlKey: true }, true],
    [{ key: 's', metaKey: true }, true],
    [{ key: 'S', ctrlKey: true, shiftKey: true }, false],
    [{ key: 'S', ctrlKey: true }, false],
    [{ key: 's' }, false]
  ])('%o saves: %s', (init, saves) => {
    const monitor = new EditorPropertyMonitor(service)
    monitor.initialize()
    const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true })
    document.body.dispatchEvent(event)
    expect(service.saveProject).toHaveBeenCalledTimes(saves ? 1 : 0)
    expect(event.defaultPrevented).toBe(saves)
    monitor.dispose()
  })

  it('installs its listener once and not at all after dispose', () => {
    const monitor = new EditorPropertyMonitor(service)
    monitor.initialize()
    monitor.initialize()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true }))
    expect(service.saveProject).toHaveBeenCalledTimes(1)
    monitor.dispose()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true }))
    expect(service.saveProject).toHaveBeenCalledTimes(1)
  })
})

describe('project settings', () => {
  const settingsDialog = () => [...document.querySelectorAll('.el-dialog')].find((d) => d.textContent.includes('项目设置'))

  it.each([
    // entered name, switch on, minutes, stored name, stored interval
    ['  新名字  ', true, 10, '新名字', 10],
    ['   ', true, 5, null, 5],
    ['演示', false, 5, '演示', 0]
  ])('name %j, auto-save %s, %i minutes', async (name, autoSave, minutes, storedName, storedInterval) => {
    service.saveProject.mockResolvedValue(true)
    const wrapper = mountToolbar()
    await button(wrapper, '设置').trigger('click')
    await flushPromises()
    const form = wrapper.findComponent({ name: 'ElForm' })
    const model = form.props('model')
    model.projectName = name
    model.autoSave = autoSave
    model.autoSaveInterval = minutes
    await flushPromises()
    expect(settingsDialog().textContent.includes('自动保存间隔')).toBe(autoSave)
    ;[...settingsDialog().querySelectorAll('button')].find((b) => b.textContent.trim() === '确认').click()
    await flushPromises()
    if (storedName === null) expect(service.setProjectName).not.toHaveBeenCalled()
    else expect(service.setProjectName).toHaveBeenCalledWith(storedName)
    expect(service.setAutoSaveInterval).toHaveBeenCalledWith(storedInterval)
    expect(service.saveProject).toHaveBeenCalledTimes(1)
    wrapper.unmount()
  })

  it('opens with the switch off and 5 minutes when auto-save is off', async () => {
    service.getAutoSaveInterval.mockReturnValue(0)
    const wrapper = mountToolbar()
    await button(wrapper, '设置').trigger('click')
    await flushPromises()
    expect(wrapper.findComponent({ name: 'ElForm' }).props('model')).toEqual({ projectName: '未命名项目', autoSave: false, autoSaveInterval: 5 })
    wrapper.unmount()
  })
})
