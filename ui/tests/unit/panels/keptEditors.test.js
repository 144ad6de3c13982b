import 'fake-indexeddb/auto'
import { afterEach, describe, it, expect, vi } from 'vitest'
import RightPanel from '@/components/panels/RightPanel/RightPanel.vue'
import { mountWith, flushPromises, withFreshEditor } from './support.js'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService.js'

// Every library editor, registered under the name the panel asks for.
const EDITORS = import.meta.glob('/src/components/library/*/*/editor.vue', { eager: true, import: 'default' })
const partsOf = (path) => path.split('/').slice(-3, -1)
const components = Object.fromEntries(Object.keys(EDITORS).map((path) => [`${partsOf(path)[1]}style`, EDITORS[path]]))
const KINDS = Object.keys(EDITORS).map(partsOf)

const editor = withFreshEditor()
const nodeOf = (id) => editor.store.findComponentById(editor.store.canvasComponents, id)

function nodeOfKind([group, folder], id, datas) {
  const node = group === 'service'
    ? { id, type: folder, component: folder, props: { isServiceComponent: true, datas } }
    : { id, type: `ov-${folder}`, props: { datas } }
  return { ...node, style: { left: '10px', top: '10px', width: '100px', height: '40px' } }
}

// What node A holds beyond its name, so that what an editor derives from it
// (switches, optional rows) differs from a node holding only a name, the
// button that opens a dialog of the kind's editor.
const KIND_CASES = {
  button: { datas: { icon: 'Edit', iconPosition: 'left', round: true } },
  label: { datas: { customColor: '#ff0000' } },
  link: { datas: { textColor: '#000000' } },
  image: { datas: { borderRadius: '0px', width: '50px', height: '50px' } },
  imagelist: { datas: { backgroundColor: '#eeeeee', itemWidth: '80px' }, opener: '编辑数据列表' },
  listview: { datas: { backgroundColor: '#123456', width: '50%', height: '50%' }, opener: '编辑数据' },
  carousel: { opener: '管理轮播项' },
  basictable: { opener: '列配置管理' },
  barchart: { opener: '编辑标签' },
  linechart: { opener: '编辑数据系列' },
  checkbox: { opener: '管理选项' },
  datetime: { datas: { shortcuts: [] } },
  card: { datas: { bodyStyle: { padding: '8px' } } },
  filedrop: { datas: { supportedComponents: [{ componentId: 'ov-image-1', componentName: '图', componentType: 'image', acceptTypes: ['image/*'], multiple: false, enabled: true, description: '' }] }, opener: '管理拖拽组件' }
}

const shown = () => document.querySelector('.library-editor')
// The file-drop service calls its name the service's.
const NAME_LABELS = ['组件名称', '服务名称']
const nameField = () =>
  [...shown().querySelectorAll('.el-form-item')].find((item) => NAME_LABELS.includes(item.querySelector('.el-form-item__label')?.textContent.trim()))?.querySelector('input')
// The editor's markup, with the ids Element Plus numbers anew for each control set up.
const markupOf = () => shown().innerHTML.replace(/el-id-\d+-\d+/g, 'id')
// The panel follows a selection once the canvas has painted it, which takes long on a busy machine.
const FOLLOWED = { timeout: 30000 }
const openDialogs = () => [...document.querySelectorAll('.el-overlay')].filter((overlay) => overlay.style.display !== 'none')

// Editors may show the time they were drawn at: each selection is made at an
// instant of its own, and an editor set up anew on what B held is set up at
// the instant B was shown.
afterEach(() => vi.useRealTimers())

async function selectAndWait(id, name, instant = 0) {
  vi.setSystemTime(new Date(2026, 0, 1, 9, 0, instant))
  editor.store.selectComponent(id)
  await vi.waitFor(() => expect(nameField()?.value).toBe(name), FOLLOWED)
}

async function openDialog(text) {
  const button = [...shown().querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(text))
  button.click()
  await vi.waitFor(() => expect(openDialogs()).not.toHaveLength(0), FOLLOWED)
}

describe('RightPanel: one editor a kind, following the node selected', () => {
  it.each(KINDS)('%s/%s: moved from node A to node B, shows B as an editor set up on B would, edits B alone and closes what A had open', async (group, folder) => {
    const { store } = editor
    const { datas: aDatas = {}, opener } = KIND_CASES[folder] ?? {}
    const kind = [group, folder]
    store.addComponent(nodeOfKind(kind, 'a', { componentName: '甲', ...structuredClone(aDatas) }))
    store.addComponent(nodeOfKind(kind, 'b', { componentName: '乙' }))
    store.addComponent(nodeOfKind(kind, 'c', { componentName: '乙' }))
    const wrapper = await mountWith(RightPanel, editor, { components })
    await selectAndWait('a', '甲', 1)
    if (opener) await openDialog(opener)
    const editorOfA = shown().firstElementChild

    await selectAndWait('b', '乙', 2)
    expect(shown().firstElementChild, 'the editor is the one A was shown in').toBe(editorOfA)
    await vi.waitFor(() => expect(openDialogs()).toHaveLength(0), FOLLOWED)
    const markupOfB = markupOf()

    const field = nameField()
    field.value = '丙'
    field.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(nodeOf('b').props.datas.componentName).toBe('丙')
    expect(nodeOf('a').props.datas.componentName).toBe('甲')
    store.undo()
    await vi.waitFor(() => expect(nodeOf('b').props.datas.componentName).toBe('乙'), FOLLOWED)
    expect(nodeOf('a').props.datas.componentName).toBe('甲')

    // C holds what B held: an editor set up on C draws what the kept one drew for B.
    wrapper.unmount()
    await mountWith(RightPanel, editor, { components })
    await selectAndWait('c', '乙', 2)
    expect(markupOf()).toBe(markupOfB)
  })

  it.each(KINDS)('%s/%s: shown again after another kind and none, draws its node as an editor set up then would', async (group, folder) => {
    const { store } = editor
    const kind = [group, folder]
    store.addComponent(nodeOfKind(kind, 'a', { componentName: '甲' }))
    store.addComponent(nodeOfKind(kind, 'c', { componentName: '甲' }))
    store.addComponent(nodeOfKind(['basic', 'input'], 'i', { componentName: '二' }))
    const wrapper = await mountWith(RightPanel, editor, { components })
    await selectAndWait('a', '甲', 1)
    const editorOfA = shown().firstElementChild
    await selectAndWait('i', '二')
    store.selectComponent(null)
    await vi.waitFor(() => expect(document.querySelector('.panel-hint')).not.toBeNull(), FOLLOWED)
    await selectAndWait('a', '甲', 3)
    expect(shown().firstElementChild).toBe(editorOfA)
    const markupOfA = markupOf()

    wrapper.unmount()
    await mountWith(RightPanel, editor, { components })
    await selectAndWait('c', '甲', 3)
    expect(markupOf()).toBe(markupOfA)
  })

  const OPENING = KINDS.filter(([, folder]) => KIND_CASES[folder]?.opener)
  it.each(OPENING)('%s/%s: put away for a node of another kind, closes what it had open for its node, and comes back with it closed', async (group, folder) => {
    const { store } = editor
    const { datas: aDatas = {}, opener } = KIND_CASES[folder]
    store.addComponent(nodeOfKind([group, folder], 'a', { componentName: '甲', ...structuredClone(aDatas) }))
    store.addComponent(nodeOfKind(['basic', 'input'], 'i', { componentName: '二' }))
    await mountWith(RightPanel, editor, { components })
    await selectAndWait('a', '甲', 1)
    await openDialog(opener)
    await selectAndWait('i', '二')
    await vi.waitFor(() => expect(openDialogs()).toHaveLength(0), FOLLOWED)
    await selectAndWait('a', '甲', 3)
    expect(openDialogs()).toHaveLength(0)
  })

  // A node whose editor is put away, changed in place from outside (a host or
  // the canvas writing its datas), with the members the editor's rules follow.
  const HIDDEN_CHANGES = [
    ['progress', { useCustomColor: true, colorType: 'gradient' }, (datas) => { datas.useCustomColor = false }],
    ['newtabs', { tabsData: [{ id: 'b1', label: 'B1', active: true }, { id: 'b2', label: 'B2' }], activeTab: 'b1' }, (datas) => { datas.activeTab = 'b2' }],
    ['slider', { enableMarks: true, marks: { 20: 'b' } }, (datas) => { datas.enableMarks = false }],
    // A number field starting at 1, given no limit (0).
    ['checkbox', { max: 3 }, (datas) => { datas.max = 0 }]
  ]
  it.each(HIDDEN_CHANGES)('basic/%s: its node changed while its editor is put away, holds the change alone, with no undo step and no unsaved mark, and is drawn as a fresh editor draws it', async (folder, aDatas, change) => {
    const { store } = editor
    const kind = ['basic', folder]
    store.addComponent(nodeOfKind(kind, 'a', { componentName: '甲', ...structuredClone(aDatas) }))
    store.addComponent(nodeOfKind(['basic', 'input'], 'i', { componentName: '二' }))
    const wrapper = await mountWith(RightPanel, editor, { components })
    await selectAndWait('a', '甲', 1)
    await selectAndWait('i', '二')
    await flushPromises()
    // The panel's one road to an undo step for what an editor writes.
    const recorded = vi.spyOn(store, 'updateComponentProps')
    projectSaveLoadService.markAsSaved()
    change(nodeOf('a').props.datas)
    const changed = JSON.stringify(nodeOf('a').props.datas)
    await flushPromises()
    expect(JSON.stringify(nodeOf('a').props.datas)).toBe(changed)
    expect([recorded.mock.calls.length, projectSaveLoadService.hasUnsavedChanges]).toEqual([0, false])

    await selectAndWait('a', '甲', 3)
    await flushPromises()
    const markupOfA = markupOf()
    const held = JSON.stringify(nodeOf('a').props.datas)
    expect([recorded.mock.calls.length, projectSaveLoadService.hasUnsavedChanges]).toEqual([0, false])

    // C holds what A held once changed: a panel set up on C draws and keeps what the kept editor did for A.
    wrapper.unmount()
    store.addComponent(nodeOfKind(kind, 'c', { ...JSON.parse(changed), id: 'c' }))
    await mountWith(RightPanel, editor, { components })
    await selectAndWait('c', '甲', 3)
    await flushPromises()
    expect(markupOf()).toBe(markupOfA)
    expect(JSON.stringify({ ...nodeOf('c').props.datas, id: 'a' })).toBe(held)
  })

  it('keeps the editor of a kind shown before through a selection of another kind and none', async () => {
    const { store } = editor
    store.addComponent(nodeOfKind(['basic', 'button'], 'b1', { componentName: '一' }))
    store.addComponent(nodeOfKind(['basic', 'input'], 'i1', { componentName: '二' }))
    store.addComponent(nodeOfKind(['basic', 'button'], 'b2', { componentName: '三' }))
    await mountWith(RightPanel, editor, { components })
    await selectAndWait('b1', '一')
    const buttonEditor = shown().firstElementChild
    await selectAndWait('i1', '二')
    store.selectComponent(null)
    await vi.waitFor(() => expect(document.querySelector('.panel-hint')).not.toBeNull(), FOLLOWED)
    await selectAndWait('b2', '三')
    expect(shown().firstElementChild).toBe(buttonEditor)
  })
})
