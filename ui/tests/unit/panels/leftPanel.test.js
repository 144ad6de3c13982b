import 'fake-indexeddb/auto'
import { describe, it, expect, vi } from 'vitest'
import LeftPanel from '@/components/panels/LeftPanel/LeftPanel.vue'
import DynamicComponentLoader from '@/services/registry/DynamicComponentLoader.js'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import { mountWith, withFreshEditor } from './support.js'

const editor = withFreshEditor()

const tileNames = (wrapper) => wrapper.findAll('.palette-item').map((t) => t.attributes('data-component-name'))

describe('LeftPanel', () => {
  it('offers the library without services, notes the empty custom category and filters by search', async () => {
    const wrapper = await mountWith(LeftPanel, editor)
    expect(tileNames(wrapper)).toContain('button')
    expect(tileNames(wrapper)).not.toContain('messagebox')
    expect(wrapper.find('.custom-empty').text()).toBe('暂无自定义组件')

    await wrapper.find('.palette-search input').setValue('BUTTON')
    expect(tileNames(wrapper)).toEqual(['button'])
    expect(wrapper.find('.custom-empty').exists()).toBe(false)
    await wrapper.find('.palette-search input').setValue('没有这种组件')
    expect(wrapper.text()).toContain('未找到匹配的组件')
  })

  it('puts the drag data on the transfer and clears the dragging flag at the end', async () => {
    const wrapper = await mountWith(LeftPanel, editor)
    const stored = {}
    const dataTransfer = { setData: (type, text) => { stored[type] = text }, effectAllowed: 'all' }
    const tile = wrapper.find('.palette-item[data-component-name="button"]')
    await tile.trigger('dragstart', { dataTransfer })
    expect(editor.store.isDraggingComponent).toBe(true)
    expect(JSON.parse(stored['application/json'])).toMatchObject({ action: 'add', type: 'ov-button', name: 'button', label: '按钮' })
    expect(dataTransfer.effectAllowed).toBe('copy')
    await tile.trigger('dragend')
    expect(editor.store.isDraggingComponent).toBe(false)
  })

  it('rebuilds on "custom-component-added", tells the canvas and re-mounts database nodes', async () => {
    const { store } = editor
    store.addComponent({ id: 'outer', type: 'ov-card', props: { datas: {} }, children: [] })
    store.addComponent({ id: 'db1', type: 'ov-widget', props: { _isDatabaseComponent: true, _databaseId: 'r1', datas: {} } }, 'outer')
    await mountWith(LeftPanel, editor)
    vi.spyOn(componentDatabaseService, 'getAllComponents').mockResolvedValue([{ id: 'r1' }, { name: 'no id' }])
    const clear = vi.spyOn(DynamicComponentLoader, 'clearCache').mockResolvedValue()
    const refresh = vi.spyOn(store, 'refreshComponent')
    const refreshed = vi.fn()
    document.addEventListener('components-refreshed', refreshed)
    document.dispatchEvent(new CustomEvent('custom-component-added', { detail: { componentId: 'r1', componentName: 'widget' } }))
    await vi.waitFor(() => expect(refreshed).toHaveBeenCalled())
    document.removeEventListener('components-refreshed', refreshed)
    expect(clear.mock.calls).toEqual([['r1']])
    expect(refresh.mock.calls).toEqual([['db1']])
    expect(refreshed.mock.calls[0][0].detail.timestamp).toEqual(expect.any(Number))
  })

  it('shows the new name of a component on "custom-component-updated"', async () => {
    const record = (name) => ({ id: '77', name, config_js: "export default { component: 'ov-renamed-probe' }", index_vue: '<template><i/></template>' })
    await componentDatabaseService.saveComponent(record('旧名字'))
    const wrapper = await mountWith(LeftPanel, editor)
    const tileText = () => wrapper.find('.palette-item[data-component-name="renamed-probe"] .item-text')
    await vi.waitFor(() => expect(tileText().text()).toBe('旧名字'))
    await componentDatabaseService.saveComponent(record('新名字'))
    document.dispatchEvent(new CustomEvent('custom-component-updated', { detail: { componentId: '77', componentName: '新名字', oldVersion: '1.0.0', newVersion: '1.1.0' } }))
    await vi.waitFor(() => expect(tileText().text()).toBe('新名字'))
    await componentDatabaseService.deleteComponent('77')
  })
})
