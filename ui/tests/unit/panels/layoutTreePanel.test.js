import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, vi } from 'vitest'
import RightPanel from '@/components/panels/RightPanel/RightPanel.vue'
import { mountWith, flushPromises, withFreshEditor } from './support.js'

const editor = withFreshEditor()
beforeEach(() => {
  const { store } = editor
  // library types: the panel has no generic rows to build for them here
  store.addComponent({ id: 'card-00000001', type: 'ov-card', name: '容器', props: {}, children: [] })
  store.addComponent({ id: 'in-00000002', type: 'ov-input', name: '输入', props: {} }, 'card-00000001')
  store.addComponent({ id: 'btn-00000003', type: 'ov-button', name: '按钮', props: {} })
})

async function openTree() {
  const wrapper = await mountWith(RightPanel, editor)
  await wrapper.findAll('.el-tabs__item').find((t) => t.text() === '布局').trigger('click')
  await flushPromises()
  return wrapper
}
const activeTab = (wrapper) => wrapper.find('.el-tabs__item.is-active').text()
const row = (wrapper, id) => wrapper.find(`.tree-row[data-row-id="${id}"]`)
const currentRowId = (wrapper) => wrapper.find('.el-tree-node.is-current > .el-tree-node__content .tree-row').attributes('data-row-id')

describe('ComponentLayoutTree in the panel', () => {
  it('nests children under their container, expanding only on request', async () => {
    const wrapper = await openTree()
    expect(wrapper.findAll('.tree-row').map((r) => r.attributes('data-row-id'))).toEqual(['canvas', 'card-00000001', 'btn-00000003'])
    await wrapper.findAll('.tree-toolbar button')[0].trigger('click')
    await flushPromises()
    expect(wrapper.findAll('.tree-row').map((r) => r.attributes('data-row-id'))).toContain('in-00000002')
    await wrapper.findAll('.tree-toolbar button')[1].trigger('click')
    await flushPromises()
    expect(wrapper.findAll('.tree-row').filter((r) => r.isVisible()).map((r) => r.attributes('data-row-id'))).not.toContain('in-00000002')
  })

  it('a row click selects and stays on the tree; the select button opens the properties', async () => {
    const wrapper = await openTree()
    await row(wrapper, 'btn-00000003').trigger('click')
    await flushPromises()
    expect(editor.store.selectedComponentId).toBe('btn-00000003')
    expect(activeTab(wrapper)).toBe('布局')
    expect(currentRowId(wrapper)).toBe('btn-00000003')

    expect(row(wrapper, 'canvas').find('.row-delete').exists()).toBe(false)
    await row(wrapper, 'canvas').find('.row-select').trigger('click')
    await flushPromises()
    expect(editor.store.selectedComponentId).toBe('canvas')
    expect(activeTab(wrapper)).toBe('属性')
    // the hidden tree is not kept drawn behind the properties
    expect(wrapper.find('.layout-tree').exists()).toBe(false)
  })

  it('deleting a selected container takes its subtree once and one undo restores it', async () => {
    const { store } = editor
    store.selectComponent('card-00000001')
    const wrapper = await openTree()
    const remove = vi.spyOn(store, 'deleteComponent')
    await row(wrapper, 'card-00000001').find('.row-delete').trigger('click')
    await flushPromises()
    expect(remove).toHaveBeenCalledTimes(1)
    expect(store.selectedComponentId).toBeNull()
    expect(store.allComponentsFlatList.map((n) => n.id)).toEqual(['btn-00000003'])
    store.undo()
    expect(store.allComponentsFlatList.map((n) => n.id)).toEqual(['card-00000001', 'in-00000002', 'btn-00000003'])
  })

  it('shows hidden and locked nodes without changing them', async () => {
    const { store } = editor
    store.updateComponentRootProps('btn-00000003', { visible: false, locked: true })
    const wrapper = await openTree()
    const btn = row(wrapper, 'btn-00000003')
    expect(btn.find('.row-label').text()).toBe('按钮 (Button) - 00000003 [隐藏]')
    expect(btn.find('.el-tag').text()).toBe('隐藏')
    expect(btn.find('.row-lock').exists()).toBe(true)
  })

  it('draws only the rows in view of a large window and keeps them through an undo', async () => {
    const { store } = editor
    for (let i = 0; i < 300; i++) store.addComponent({ id: `many-${i}`, type: 'ov-button', name: `n${i}`, props: {} })
    const wrapper = await openTree()
    const drawn = () => wrapper.findAll('.tree-row').map((r) => r.attributes('data-row-id'))
    expect(drawn().slice(0, 3)).toEqual(['canvas', 'card-00000001', 'btn-00000003'])
    expect(drawn().length).toBeLessThan(60)
    const before = wrapper.findComponent({ name: 'ElTreeV2' }).props('data')
    store.updateComponentStyle('many-1', { left: '40px' })
    store.undo()
    await flushPromises()
    expect(wrapper.findComponent({ name: 'ElTreeV2' }).props('data')).toBe(before)
    expect(drawn().length).toBeLessThan(60)
  })
})
