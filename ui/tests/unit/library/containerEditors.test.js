import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { addTab, deleteTab, fillEditorDefaults, iconCaption, mendTabRow, tabListFault, tabSettingsFault } from '@/components/library/basic/tabs/tabRules.js'
import TabsEditor from '@/components/library/basic/tabs/editor.vue'
import tabsConfig from '@/components/library/basic/tabs/config.js'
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

describe('tab settings', () => {
  const list = [{ label: 'A', name: 'a' }, { label: 'B', name: 'b' }]
  it.each([
    [{ label: 'A2', name: 'a' }, ''],
    [{ label: ' ', name: 'a' }, '标签文本不能为空'],
    [{ label: 'A', name: '' }, '名称标识不能为空'],
    [{ label: 'A', name: 'b' }, '名称标识已存在，请使用其他名称']
  ])('a copy %j of the first tab is refused with %j', (copy, fault) => {
    expect(tabSettingsFault(list, 0, copy)).toBe(fault)
  })

  it.each([
    ['https://example.test/icons/star.png?v=2', 'star.png'],
    ['/assets/home.svg', 'home.svg'],
    ['', '图标'],
    ['https://example.test/', 'example.test']
  ])('the preview names %j %j', (address, caption) => {
    expect(iconCaption(address)).toBe(caption)
  })
})

describe('tab settings dialog', { timeout: 30000 }, () => {
  const button = (text) => [...document.querySelectorAll('.el-dialog button')].find((found) => found.textContent.trim() === text)

  it('edits a copy: cancel leaves the tab as it was, a fault keeps the dialog open, confirm replaces the tab', async () => {
    const datas = reactive({ ...structuredClone(tabsConfig.setStyle), id: 'ov-tabs-settings' })
    const wrapper = mount(TabsEditor, { props: { datas }, global: { plugins: [ElementPlus] }, attachTo: document.body })
    await wrapper.find('.el-form-item .el-button--primary').trigger('click')
    await nextTick()
    const open = async () => {
      button('设置').click()
      await nextTick()
      await nextTick()
    }
    const settings = () => [...document.querySelectorAll('.el-dialog')].find((dialog) => dialog.textContent.includes('标签页详细设置'))
    const content = () => settings().querySelector('textarea')
    const typeContent = async (text) => {
      content().value = text
      content().dispatchEvent(new Event('input'))
      await nextTick()
    }
    await open()
    const iconField = () => settings().querySelector('.resource-editor')
    expect(iconField()).toBeNull()
    settings().querySelector('.el-switch').click()
    await nextTick()
    expect(iconField()).not.toBeNull()
    await typeContent('改过的内容')
    button('取消').click()
    await nextTick()
    expect(datas.tabItems[0].content).toBe('用户管理内容区域')

    await open()
    expect(content().value).toBe('用户管理内容区域')
    await typeContent('新内容')
    datas.tabItems[1].name = '1'
    button('确认').click()
    await nextTick()
    expect(datas.tabItems[0].content).toBe('用户管理内容区域')
    datas.tabItems[1].name = '2'
    button('确认').click()
    await nextTick()
    expect(datas.tabItems[0]).toMatchObject({ name: '1', content: '新内容' })
    wrapper.unmount()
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
