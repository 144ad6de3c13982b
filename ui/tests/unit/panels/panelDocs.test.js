import 'fake-indexeddb/auto'
import { describe, it, expect, vi } from 'vitest'
import { ElMessage } from 'element-plus'
import RightPanel from '@/components/panels/RightPanel/RightPanel.vue'
import DynamicComponentLoader, { ComponentLoadError, ComponentNotFoundError } from '@/services/registry/DynamicComponentLoader.js'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import { mountWith, flushPromises, withFreshEditor } from './support.js'

const editor = withFreshEditor()

function notFoundBefore() {
  const cause = new ComponentNotFoundError('r5')
  return new ComponentLoadError(`组件 r5 之前加载失败: ${cause.message}`, 'r5', cause)
}

async function showNode(node) {
  editor.store.addComponent(node)
  editor.store.selectComponent(node.id)
  return mountWith(RightPanel, editor)
}

describe('RightPanel: documentation and user-made components', () => {
  it.each([
    ['a library button', { id: 'b1', type: 'ov-button', name: 'b', props: { datas: {} } }, 'button-readme'],
    ['a service node', { id: 'd1', type: 'ov-dialog', component: 'dialog', name: 'd', props: { isServiceComponent: true, datas: {} } }, 'services-readme']
  ])('the document button opens the page of %s', async (_, node, doc) => {
    const wrapper = await showNode(node)
    await wrapper.find('.doc-button').trigger('click')
    await flushPromises()
    expect(editor.router.currentRoute.value).toMatchObject({ path: '/documentation', query: { doc, from: 'property-panel' } })
  })

  it('a node whose datas alone carry the record id cannot load its editor but finds its document', async () => {
    const getEditor = vi.spyOn(DynamicComponentLoader, 'getEditor')
    vi.spyOn(componentDatabaseService, 'getComponent').mockResolvedValue({ id: 'r5', name: '小部件', readme_md: '# 说明' })
    const wrapper = await showNode({ id: 'w1', type: 'ov-widget', name: 'w', props: { datas: { _databaseId: 'r5' } } })
    expect(console.warn).toHaveBeenCalledWith('[RightPanel] 缺少数据库组件ID，无法加载编辑器')
    expect(getEditor).not.toHaveBeenCalled()
    expect(wrapper.text()).toContain('自定义组件属性')
    expect(wrapper.find('.editor-state').text()).toContain('缺少数据库组件ID，无法加载编辑器')
    await wrapper.find('.doc-button').trigger('click')
    await flushPromises()
    expect(editor.router.currentRoute.value.query).toEqual({
      doc: 'database-component-r5', from: 'property-panel', componentName: '小部件', componentType: 'ov-widget', databaseId: 'r5'
    })
  })

  // The panel says in place what became of the editor, never with a toast, never loading for ever.
  it.each([
    ['a failed load', new Error('编译失败'), '编辑器加载失败编译失败'],
    ['a component no longer installed', new ComponentLoadError('加载组件失败: 组件未找到: r5', 'r5', new ComponentNotFoundError('r5')), '组件 "widget" 未安装'],
    ['a load of a component found missing before', notFoundBefore(), '组件 "widget" 未安装'],
    ['a load whose editor was cleared meanwhile', null, '未找到数据库组件编辑器: r5']
  ])('the editor of a user-made component after %s', async (_case, failure, shown) => {
    vi.spyOn(DynamicComponentLoader, 'getEditor').mockReturnValue(null)
    const load = vi.spyOn(DynamicComponentLoader, 'getComponent')
    if (failure) load.mockRejectedValue(failure)
    else load.mockResolvedValue({ component: {}, config: {} })
    const toast = vi.spyOn(ElMessage, 'error').mockImplementation(() => {})
    const wrapper = await showNode({ id: 'w1', type: 'ov-widget', name: 'w', props: { _isDatabaseComponent: true, _databaseId: 'r5', datas: {} } })
    await flushPromises()
    expect(wrapper.find('.editor-state').text()).toContain(shown)
    expect(wrapper.text()).not.toContain('编辑器加载中')
    expect(toast).not.toHaveBeenCalled()
  })

  it('while its editor loads, the box offers a reload and tells that the outside editor is not there yet', async () => {
    vi.spyOn(DynamicComponentLoader, 'getEditor').mockReturnValue(null)
    const load = vi.spyOn(DynamicComponentLoader, 'getComponent').mockReturnValue(new Promise(() => {}))
    const info = vi.spyOn(ElMessage, 'info').mockImplementation(() => {})
    const wrapper = await showNode({ id: 'w1', type: 'ov-widget', name: 'w', props: { _isDatabaseComponent: true, _databaseId: 'r5', datas: {} } })
    const button = (text) => wrapper.findAll('.editor-state button').find((found) => found.text() === text)
    expect(console.warn).toHaveBeenCalledWith('[RightPanel] 未找到数据库组件编辑器: r5')
    await button('打开外部编辑器').trigger('click')
    expect(info).toHaveBeenCalledWith('外部编辑器功能正在开发中...')
    await button('重新加载编辑器').trigger('click')
    await flushPromises()
    expect(load).toHaveBeenCalledTimes(2)
  })
})
