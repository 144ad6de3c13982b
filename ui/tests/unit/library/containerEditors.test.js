import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { reactive } from 'vue'
import { mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { addTab, deleteTab, fillEditorDefaults, mendTabRow, tabListFault } from '@/components/library/basic/tabs/tabRules.js'
import { pageChoicesOf } from '@/components/library/basic/row/editor.vue'
import CardEditor from '@/components/library/basic/card/editor.vue'
import FieldsetEditor from '@/components/library/basic/fieldset/editor.vue'

beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  setActivePinia(createPinia())
})
afterEach(() => vi.restoreAllMocks())

const tabs = (...names) => names.map((name, index) => ({ label: `L${index + 1}`, name }))

describe('tab manager rules', () => {
  it.each([
    [[{ label: '  ', name: 'a' }], 0, 'label', 'Tab 1', 'a', '标签文本不能为空，已自动设置默认值'],
    [[{ label: 'x', name: 'a' }, { label: 'y', name: '' }], 1, 'name', 'y', '2', '名称标识不能为空，已自动设置默认值'],
    [[{ label: 'x', name: 'a' }, { label: 'y', name: 'a' }], 1, 'name', 'y', 'a_42', '名称标识重复，已自动调整'],
    [[{ label: 'x', name: 'a' }], 0, 'name', 'x', 'a', '']
  ])('mending %j at %i (%s)', (list, index, field, label, name, warning) => {
    expect(mendTabRow(list, index, field, 42)).toBe(warning)
    expect(list[index]).toEqual({ label, name })
  })

  it.each([
    [tabs('1', '2'), ''],
    [[{ label: 'a', name: '1' }, { label: '', name: '2' }], '第 2 个标签的文本不能为空'],
    [[{ label: 'a', name: ' ' }], '第 1 个标签的名称标识不能为空'],
    [tabs('1', '3', '3'), '标签名称标识 "3" 重复，请修改']
  ])('saving %j reports %j', (list, fault) => {
    expect(tabListFault(list)).toBe(fault)
  })

  it('adding after a delete can repeat a name, which saving then reports', () => {
    const datas = { tabItems: tabs('1', '2', '3'), defaultActive: '2' }
    deleteTab(datas, 1)
    expect(datas.defaultActive).toBe('1')
    addTab(datas)
    expect(datas.tabItems.map((tab) => tab.name)).toEqual(['1', '3', '3'])
    expect(datas.defaultActive).toBe('3')
    expect(tabListFault(datas.tabItems)).toBe('标签名称标识 "3" 重复，请修改')
    const single = { tabItems: tabs('1'), defaultActive: '1' }
    deleteTab(single, 0)
    expect(single.tabItems).toHaveLength(1)
  })

  it('fills the editor defaults and moves a legacy icon field', () => {
    const datas = { tabItems: [{ label: 'a', name: 'x', icon: '/i.png', iconWidth: 0 }] }
    fillEditorDefaults(datas)
    expect(datas).toMatchObject({ type: '', tabPosition: 'top', defaultActive: 'x', enableExternalInteraction: true, customEventId: '' })
    expect(datas.tabItems[0]).toEqual({ label: 'a', name: 'x', iconUrl: '/i.png', iconWidth: 16, iconHeight: 16, showIcon: false })
    const empty = {}
    fillEditorDefaults(empty)
    expect(empty.tabItems.map((tab) => [tab.label, tab.name, tab.content])).toEqual([['Tab 1', '1', 'Tab 1 content']])
  })
})

describe('row page choices', () => {
  const windows = [{ id: 'c1', name: '主窗口' }, { id: 'c2', name: '设置' }, { id: 'c3', name: '关于' }]
  it('offers every other window, named by its place in the full list', () => {
    expect(pageChoicesOf(windows, 'c2')).toEqual([
      { name: '主窗口', canvasId: 'c1', pageName: 'page_1' },
      { name: '关于', canvasId: 'c3', pageName: 'page_3' }
    ])
    expect(pageChoicesOf(windows.slice(0, 1), 'c1')).toEqual([])
  })
})

// The first mount of the form controls is slow on a loaded machine.
describe('editor fill-ins', { timeout: 30000 }, () => {
  const edit = (editor, datas) => mount(editor, { props: { datas }, global: { plugins: [ElementPlus] } })

  it('the card editor gives a body style that is not an object a padding of 20px and writes lengths in px', async () => {
    const datas = reactive({ bodyStyle: 'x', borderRadius: '' })
    const wrapper = edit(CardEditor, datas)
    expect(datas.bodyStyle).toEqual({ padding: '20px' })
    const [padding, radius] = wrapper.findAll('.el-input-number input')
    expect(radius.element.value).toBe('4')
    await padding.setValue('12')
    await padding.trigger('change')
    expect(datas.bodyStyle.padding).toBe('12px')
  })

  it('the group-box editor fills absent keys but keeps the name and text', () => {
    const datas = reactive({ labelText: '', borderRadius: 0 })
    edit(FieldsetEditor, datas)
    expect(datas).toMatchObject({ labelText: '', borderRadius: 0, labelPosition: 'top-left', padding: '16px', labelFontSize: 14 })
    expect(datas).not.toHaveProperty('componentName')
    expect(datas).not.toHaveProperty('text')
  })
})
