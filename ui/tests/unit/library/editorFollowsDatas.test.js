// The property panel keeps one editor per kind: moving the selection to
// another node of that kind hands the same editor the other node's datas.
// Each editor must then show that node, write only to it, and close what it
// had opened for the node it left.
import { describe, it, expect, beforeEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { ElMessage, ElMessageBox } from 'element-plus'
import { newDatas, settle, keepEditor, mountEditorForTest, unmountEditor, withEditorTests } from './support.js'
import newtabs from '@/components/library/basic/newtabs/config.js'
import NewtabsEditor from '@/components/library/basic/newtabs/editor.vue'
import progress from '@/components/library/basic/progress/config.js'
import ProgressEditor from '@/components/library/basic/progress/editor.vue'
import checkbox from '@/components/library/basic/checkbox/config.js'
import CheckboxEditor from '@/components/library/basic/checkbox/editor.vue'
import radio from '@/components/library/basic/radio/config.js'
import RadioEditor from '@/components/library/basic/radio/editor.vue'
import row from '@/components/library/basic/row/config.js'
import RowEditor from '@/components/library/basic/row/editor.vue'
import select from '@/components/library/basic/select/config.js'
import SelectEditor from '@/components/library/basic/select/editor.vue'
import slider from '@/components/library/basic/slider/config.js'
import SliderEditor from '@/components/library/basic/slider/editor.vue'
import switchConfig from '@/components/library/basic/switch/config.js'
import SwitchEditor from '@/components/library/basic/switch/editor.vue'
import table from '@/components/library/basic/table/config.js'
import TableEditor from '@/components/library/basic/table/editor.vue'
import tabs from '@/components/library/basic/tabs/config.js'
import TabsEditor from '@/components/library/basic/tabs/editor.vue'
import text from '@/components/library/basic/text/config.js'
import TextEditor from '@/components/library/basic/text/editor.vue'
import timepicker from '@/components/library/basic/timepicker/config.js'
import TimepickerEditor from '@/components/library/basic/timepicker/editor.vue'
import titleBar from '@/components/library/basic/title-bar/config.js'
import TitleBarEditor from '@/components/library/basic/title-bar/editor.vue'
import tree from '@/components/library/basic/tree/config.js'
import TreeEditor from '@/components/library/basic/tree/editor.vue'
import buttonConfig from '@/components/library/basic/button/config.js'
import ButtonEditor from '@/components/library/basic/button/editor.vue'
import imageConfig from '@/components/library/basic/image/config.js'
import ImageEditor from '@/components/library/basic/image/editor.vue'
import inputConfig from '@/components/library/basic/input/config.js'
import InputEditor from '@/components/library/basic/input/editor.vue'
import { imageApiService } from '@/services/account/imageApiService.js'
import basictable from '@/components/library/basic/basictable/config.js'
import BasictableEditor from '@/components/library/basic/basictable/editor.vue'
import dialog from '@/components/library/service/dialog/config.js'
import DialogEditor from '@/components/library/service/dialog/editor.vue'
import filedrop from '@/components/library/service/filedrop/config.js'
import FiledropEditor from '@/components/library/service/filedrop/editor.vue'
import loading from '@/components/library/service/loading/config.js'
import LoadingEditor from '@/components/library/service/loading/editor.vue'
import message from '@/components/library/service/message/config.js'
import MessageEditor from '@/components/library/service/message/editor.vue'
import messagebox from '@/components/library/service/messagebox/config.js'
import MessageboxEditor from '@/components/library/service/messagebox/editor.vue'
import notification from '@/components/library/service/notification/config.js'
import NotificationEditor from '@/components/library/service/notification/editor.vue'
import rightclickmenu from '@/components/library/service/rightclickmenu/config.js'
import RightclickmenuEditor from '@/components/library/service/rightclickmenu/editor.vue'

withEditorTests()

// What `open` opens in a kept editor closes once it is put away, and is still
// closed when it is shown again.
async function closesWhenPutAway({ wrapper, putAway }, open, shown) {
  await open(wrapper)
  await vi.waitFor(() => expect(shown()).toHaveLength(1))
  await putAway()
  await vi.waitFor(() => expect(shown()).toHaveLength(0))
  await wrapper.setProps({ shown: true })
  await settle()
  expect(shown()).toHaveLength(0)
}
// The dialogs shown on the page, wherever an editor put them.
const shownDialogs = () => [...document.querySelectorAll('.el-overlay')].filter((overlay) => overlay.style.display !== 'none')

const button = (wrapper, label) => wrapper.findAll('button').find((found) => found.text().includes(label))
const openDialogs = (wrapper) => wrapper.findAllComponents({ name: 'ElDialog' }).filter((found) => found.props('modelValue'))
const inputHolding = (wrapper, value) => wrapper.findAll('input').find((found) => found.element.value === value)

// Each editor, with what datas A needs for the dialog to be reachable and the
// button that opens it (none for editors without dialogs).
const EDITORS = [
  ['newtabs', NewtabsEditor, newtabs, {}, '管理标签'],
  ['progress', ProgressEditor, progress, { useCustomColor: true, colorType: 'gradient' }, '配置渐变颜色'],
  ['radio', RadioEditor, radio, {}, '管理选项'],
  ['row', RowEditor, row, {}, null],
  ['select', SelectEditor, select, {}, null],
  ['slider', SliderEditor, slider, { enableMarks: true }, '配置标记'],
  ['switch', SwitchEditor, switchConfig, {}, null],
  ['table columns', TableEditor, table, {}, '管理表格列'],
  ['table rows', TableEditor, table, {}, '管理表格数据'],
  ['tabs', TabsEditor, tabs, {}, '管理标签页'],
  ['text', TextEditor, text, {}, null],
  ['timepicker', TimepickerEditor, timepicker, {}, null],
  ['title-bar', TitleBarEditor, titleBar, {}, null],
  ['tree', TreeEditor, tree, {}, '编辑数据'],
  ['dialog', DialogEditor, dialog, {}, null],
  ['filedrop', FiledropEditor, filedrop, {}, '管理拖拽组件'],
  ['loading', LoadingEditor, loading, {}, null],
  ['message', MessageEditor, message, {}, null],
  ['messagebox', MessageboxEditor, messagebox, {}, null],
  ['notification', NotificationEditor, notification, {}, null],
  ['rightclickmenu bindings', RightclickmenuEditor, rightclickmenu, {}, '添加绑定组件'],
  ['rightclickmenu items', RightclickmenuEditor, rightclickmenu, {}, '添加菜单项']
]

describe.each(EDITORS)('the %s editor given another node', (_, editor, config, needs, opener) => {
  it('shows the new node, fills its defaults and writes only to it', async () => {
    const a = newDatas(config, { ...needs, componentName: 'node-a' })
    const b = newDatas(config, { componentName: 'node-b' })
    const wrapper = mountEditorForTest(editor, a)
    const filled = Object.keys(a).filter((key) => !(key in b))
    await wrapper.setProps({ datas: b })
    expect(inputHolding(wrapper, 'node-a')).toBeUndefined()
    await inputHolding(wrapper, 'node-b').setValue('edited')
    expect([a.componentName, b.componentName]).toEqual(['node-a', 'edited'])
    expect(filled.filter((key) => !(key in b))).toEqual([])
  })

  it.skipIf(!opener)('closes the dialog it opened for the node it left', async () => {
    const wrapper = mountEditorForTest(editor, newDatas(config, needs))
    await button(wrapper, opener).trigger('click')
    expect(openDialogs(wrapper)).toHaveLength(1)
    await wrapper.setProps({ datas: newDatas(config, needs) })
    await nextTick()
    expect(openDialogs(wrapper)).toHaveLength(0)
  })

  it.skipIf(!opener)('closes the dialog it opened when it is put away for another kind, and shows it closed again', async () => {
    await closesWhenPutAway(keepEditor(editor, newDatas(config, needs)), (wrapper) => button(wrapper, opener).trigger('click'), shownDialogs)
  })
})

// A rule the editor keeps on a member of its node (turning an option off
// resets what hangs on it) is the shown node's: the change of node is no
// change of that member, and the next node's own changes run it.
const RULES = [
  ['progress: custom colour off resets the colour type', ProgressEditor, progress,
    { useCustomColor: true }, { useCustomColor: false, colorType: 'gradient' },
    (b) => b.colorType, 'gradient',
    async (b) => { b.useCustomColor = true; await nextTick(); b.useCustomColor = false }, 'single'],
  ['progress: leaving the line look drops the stripes', ProgressEditor, progress,
    { type: 'line' }, { type: 'circle', striped: true },
    (b) => b.striped, true,
    async (b) => { b.type = 'line'; await nextTick(); b.type = 'dashboard' }, false],
  ['newtabs: the active tab stays in the list', NewtabsEditor, newtabs,
    { tabsData: [{ id: 'a1', label: 'A' }], activeTab: 'a1' }, { tabsData: [{ id: 'b1', label: 'B1' }, { id: 'b2', label: 'B2' }], activeTab: 'b2' },
    (b) => b.activeTab, 'b2',
    (b) => { b.tabsData.splice(1, 1) }, 'b1'],
  ['newtabs: the active tab is marked', NewtabsEditor, newtabs,
    {}, { tabsData: [{ id: 'b1', label: 'B1' }, { id: 'b2', label: 'B2' }], activeTab: 'b1' },
    (b) => b.tabsData.map((tab) => Boolean(tab.active)), [false, false],
    (b) => { b.activeTab = 'b2' }, [false, true]],
  ['slider: marks off clears the marks', SliderEditor, slider,
    { enableMarks: true }, { enableMarks: false, marks: { 20: 'b' } },
    (b) => b.marks, { 20: 'b' },
    async (b) => { b.enableMarks = true; await nextTick(); b.enableMarks = false }, {}]
]

describe.each(RULES)('%s', (_, editor, config, aOverrides, bOverrides, read, kept, change, followed) => {
  it('holds for the node shown, not for the change of node', async () => {
    const a = newDatas(config, aOverrides)
    const b = newDatas(config, bOverrides)
    const wrapper = mountEditorForTest(editor, a)
    await wrapper.setProps({ datas: b })
    await nextTick()
    expect(read(b)).toEqual(kept)
    const aBefore = JSON.stringify(a)
    await change(b)
    await nextTick()
    expect(read(b)).toEqual(followed)
    expect(JSON.stringify(a)).toBe(aBefore)
  })
})

// The same rules while the editor is put away for another kind: the hidden
// node changed from outside (an undo, a host, the canvas) is left as it was
// changed, and shown again the editor draws what one set up then would.
// Each row: the node, the change made to it, what to open before drawing, and
// what the editor's Element Plus controls remember of their own (a select
// keeps the label of its value's option once that option is gone, hidden or
// shown), left out of the drawing.
const HIDDEN_CHANGES = [
  ['progress: custom colour off', ProgressEditor, progress, { useCustomColor: true, colorType: 'gradient' },
    (datas) => { datas.useCustomColor = false }],
  ['progress: the circle look', ProgressEditor, progress, { type: 'line', striped: true, stripedFlow: true },
    (datas) => { datas.type = 'circle' }],
  ['progress: custom format off', ProgressEditor, progress, { useCustomFormat: true, customFormatText: '{percentage}%' },
    (datas) => { datas.useCustomFormat = false }],
  ['newtabs: the active tab taken out of the list', NewtabsEditor, newtabs,
    { tabsData: [{ id: 'b1', label: 'B1' }, { id: 'b2', label: 'B2', active: true }], activeTab: 'b2' },
    (datas) => { datas.tabsData.splice(1, 1) }, { remembered: '.el-select__selected-item' }],
  ['newtabs: another active tab', NewtabsEditor, newtabs,
    { tabsData: [{ id: 'b1', label: 'B1', active: true }, { id: 'b2', label: 'B2' }], activeTab: 'b1' },
    (datas) => { datas.activeTab = 'b2' }],
  ['slider: marks off', SliderEditor, slider, { enableMarks: true, marks: { 20: 'b' } },
    (datas) => { datas.enableMarks = false }],
  ['slider: a lower maximum, with the marks dialog opened again', SliderEditor, slider, { enableMarks: true, marks: { 20: 'b', 80: 'c' } },
    (datas) => { datas.max = 50 }, { open: (wrapper) => button(wrapper, '配置标记').trigger('click') }],
  ['checkbox: a limit of 0', CheckboxEditor, checkbox, { max: 3 },
    (datas) => { datas.max = 0 }],
  ['radio: the options replaced, with the options dialog opened again', RadioEditor, radio,
    { options: [{ label: '甲', value: 'a' }], value: 'a' },
    (datas) => { datas.options = [{ label: '乙', value: 'b' }]; datas.value = 'b' }, { open: (wrapper) => button(wrapper, '管理选项').trigger('click') }]
]
// What the editor draws: each element with its attributes in one order
// (patching an element and making it anew set them in different orders), its
// text, and the ids Element Plus numbers anew for each control; and the text
// of the dialogs it shows, whose layout jsdom measures apart on each mount.
const drawnIn = (node) => node.nodeType === Node.TEXT_NODE
  ? node.textContent
  : node.nodeType !== Node.ELEMENT_NODE
    ? ''
    : `<${node.tagName} ${[...node.attributes].map((attr) => `${attr.name}="${attr.value}"`).sort().join(' ')}>${[...node.childNodes].map(drawnIn).join('')}</>`
const drawn = (wrapper, remembered) => {
  for (const kept of remembered ? wrapper.element.querySelectorAll(remembered) : []) kept.textContent = ''
  return [drawnIn(wrapper.element), ...shownDialogs().map((overlay) => overlay.textContent)].join('\n').replace(/el-id-\d+-\d+/g, 'id')
}

describe.each(HIDDEN_CHANGES)('%s, made while the editor is put away', (_, editor, config, overrides, change, { open = async () => {}, remembered = null } = {}) => {
  it('writes nothing into the hidden node and, shown again, draws it as a fresh editor', async () => {
    const datas = newDatas(config, overrides)
    const { wrapper, putAway } = keepEditor(editor, datas)
    await nextTick()
    await putAway()
    await settle()
    change(datas)
    const changed = JSON.stringify(datas)
    await settle()
    expect(JSON.stringify(datas)).toBe(changed)

    await wrapper.setProps({ shown: true })
    await open(wrapper)
    await settle()
    const shownAgain = drawn(wrapper, remembered)
    const kept = JSON.stringify(datas)
    unmountEditor(wrapper)
    document.body.innerHTML = ''
    const freshDatas = newDatas(config, JSON.parse(changed))
    const fresh = mountEditorForTest(editor, freshDatas)
    await open(fresh)
    await settle()
    expect(shownAgain).toBe(drawn(fresh, remembered))
    expect(kept).toBe(JSON.stringify(freshDatas))
  })
})

// Element Plus lists and pickers an editor opened close when it is put away,
// so nothing the user no longer sees can answer into its node, and they are
// closed when it is shown again.
const shownPoppers = () => [...document.querySelectorAll('.el-popper')].filter((popper) => popper.style.display !== 'none')
const POPPERS = [
  ['a select', ProgressEditor, progress, {}, (wrapper) => wrapper.findComponent({ name: 'ElSelect' }).find('.el-select__wrapper').trigger('click')],
  ['a colour picker', ProgressEditor, progress, { useCustomColor: true, colorType: 'single' }, (wrapper) => wrapper.find('.el-color-picker__trigger').trigger('click')],
  ['a time picker', TimepickerEditor, timepicker, {}, (wrapper) => wrapper.findComponent({ name: 'ElTimePicker' }).vm.handleOpen()]
]

it.each(POPPERS)('%s opened in an editor closes when it is put away and is closed when it is shown again', async (_, editor, config, needs, open) => {
  await closesWhenPutAway(keepEditor(editor, newDatas(config, needs)), open, shownPoppers)
})

const fieldHolding = (wrapper, label) => wrapper.findAllComponents({ name: 'ElFormItem' }).find((item) => item.props('label') === label)
const timePicker = (wrapper) => wrapper.findComponent({ name: 'ElTimePicker' })

// What an editor copies from its node into fields of its own is copied again
// from the next node.
const FIELDS = [
  ['text: the line limit', TextEditor, text, { lineClamp: '3' }, { lineClamp: '5' },
    (wrapper) => fieldHolding(wrapper, '最大行数').findComponent({ name: 'ElInputNumber' }).props('modelValue'), 5],
  ['timepicker: range mode and default', TimepickerEditor, timepicker, { isRange: false, defaultValue: '' },
    { isRange: true, defaultValue: ['2024-01-01T08:00:00', '2024-01-01T09:30:00'] },
    (wrapper) => [timePicker(wrapper).props('isRange'), timePicker(wrapper).props('modelValue')?.map((time) => time.getHours())], [true, [8, 9]]],
  ['tree: the custom colour switch', TreeEditor, tree, {}, { backgroundColor: '#000000' },
    (wrapper) => fieldHolding(wrapper, '自定义颜色').findComponent({ name: 'ElSwitch' }).props('modelValue'), true],
  ['tree: the custom height switch', TreeEditor, tree, { height: '300px' }, { height: '100%', maxHeight: '' },
    (wrapper) => fieldHolding(wrapper, '自定义高度').findComponent({ name: 'ElSwitch' }).props('modelValue'), false],
  ['table: a numeric width', TableEditor, table, { fixed: true, width: 800 }, { fixed: true, width: 900 },
    (wrapper) => fieldHolding(wrapper, '表格宽度').findComponent({ name: 'ElInputNumber' }).props('modelValue'), 900],
  ['table: rows and columns counted', TableEditor, table, {}, { data: [{ id: 'r', date: '', name: '', address: '' }] },
    (wrapper) => wrapper.findComponent({ name: 'ElAlert' }).text(), '数据统计当前数据：1 行，3 列'],
  ['filedrop: the entries counted', FiledropEditor, filedrop, {}, { supportedComponents: [{ componentId: 'ov-x-1', enabled: true }] },
    (wrapper) => wrapper.find('.el-descriptions').text().includes('运行中'), true],
  ['rightclickmenu: the menu items', RightclickmenuEditor, rightclickmenu, {}, { menuItems: [{ id: 'b', label: '乙项', icon: 'Document', enabled: true }] },
    (wrapper) => wrapper.findAll('.item-label').map((label) => label.text()), ['乙项']]
]

it.each(FIELDS)('%s follow the node', async (_, editor, config, aOverrides, bOverrides, shown, expected) => {
  const wrapper = mountEditorForTest(editor, newDatas(config, aOverrides))
  await wrapper.setProps({ datas: newDatas(config, bOverrides) })
  await nextTick()
  expect(shown(wrapper)).toEqual(expected)
})

it('the slider\'s marks dialog lists the marks of the node shown', async () => {
  const wrapper = mountEditorForTest(SliderEditor, newDatas(slider, { enableMarks: true, marks: { 10: 'a' } }))
  await wrapper.setProps({ datas: newDatas(slider, { enableMarks: true, marks: { 20: 'b1', 30: 'b2' } }) })
  await button(wrapper, '配置标记').trigger('click')
  await nextTick()
  const rows = openDialogs(wrapper)[0].findComponent({ name: 'ElTable' }).props('data')
  expect(rows.map((entry) => [entry.position, entry.label])).toEqual([[20, 'b1'], [30, 'b2']])
})

const clickIn = (selector, label) =>
  [...document.querySelectorAll(`${selector} button`)].find((found) => found.textContent.includes(label)).click()
const treeLines = (wrapper) => openDialogs(wrapper)[0].findComponent({ name: 'ElTable' }).props('data').length

// A question asked for one node and answered once the next is shown acts on
// neither. Each row asks, may open again what the next node's answer would
// change, and reads that.
const asDatas = (wrapper, b) => JSON.stringify(b)
const QUESTIONS = [
  ['table: sample rows', TableEditor, table, async (wrapper) => { await button(wrapper, '生成示例数据').trigger('click') }],
  ['table: reset columns', TableEditor, table, async (wrapper) => { await button(wrapper, '重置列').trigger('click') }],
  ['table: clear the rows', TableEditor, table, async (wrapper) => {
    await button(wrapper, '管理表格数据').trigger('click')
    await nextTick()
    clickIn('.el-dialog', '清空表格')
  }],
  ['table: close the rows dialog, dropping a row added', TableEditor, table, async (wrapper) => {
    await button(wrapper, '管理表格数据').trigger('click')
    await nextTick()
    clickIn('.el-dialog', '添加行')
    document.querySelector('.el-dialog__headerbtn').click()
  }, { b: { data: [] } }],
  ['filedrop: delete an entry', FiledropEditor, filedrop, async (wrapper) => {
    await button(wrapper, '管理拖拽组件').trigger('click')
    await nextTick()
    document.querySelector('.filedrop-manager .entry-header .el-button--danger').click()
  }, { a: { supportedComponents: [{ componentId: 'ov-x-1', enabled: true }] }, b: { supportedComponents: [{ componentId: 'ov-x-2', enabled: true }] } }],
  ['tree: clear the working copy', TreeEditor, tree, async (wrapper) => {
    await button(wrapper, '编辑数据').trigger('click')
    await nextTick()
    clickIn('.el-dialog', '清空数据')
  }, { reopen: async (wrapper) => {
    await button(wrapper, '编辑数据').trigger('click')
    await nextTick()
  }, state: treeLines }]
]

describe.each(QUESTIONS)('%s', (_, editor, config, ask, { a: aOverrides = {}, b: bOverrides = {}, reopen = async () => {}, state = asDatas } = {}) => {
  it('answered yes after the node changed, touches neither node', async () => {
    let answer
    const confirm = vi.spyOn(ElMessageBox, 'confirm').mockImplementation(() => new Promise((resolve) => { answer = () => resolve('confirm') }))
    const a = newDatas(config, aOverrides)
    const b = newDatas(config, bOverrides)
    const wrapper = mountEditorForTest(editor, a)
    await ask(wrapper)
    await settle()
    expect(confirm).toHaveBeenCalledTimes(1)
    await wrapper.setProps({ datas: b })
    await reopen(wrapper)
    const aBefore = JSON.stringify(a)
    const before = state(wrapper, b)
    answer()
    await settle()
    expect(state(wrapper, b)).toBe(before)
    expect(JSON.stringify(a)).toBe(aBefore)
  })

  it('answered yes after the editor was put away for another kind, touches its node not', async () => {
    let answer
    vi.spyOn(ElMessageBox, 'confirm').mockImplementation(() => new Promise((resolve) => { answer = () => resolve('confirm') }))
    const a = newDatas(config, aOverrides)
    const { wrapper, putAway } = keepEditor(editor, a)
    await ask(wrapper)
    await settle()
    await putAway()
    const aBefore = JSON.stringify(a)
    answer()
    await settle()
    expect(JSON.stringify(a)).toBe(aBefore)
  })
})

// Each box an editor opens for its node, with the text it shows and what the
// next node still holds once the box is gone.
// The tag mapping dialog of the basic table's status column.
const openMapping = async (wrapper) => {
  await button(wrapper, '列配置管理').trigger('click')
  const statusRow = () => [...document.querySelectorAll('.basictable-dialog .manager-table tbody tr')].find((row) => row.textContent.includes('状态'))
  await vi.waitFor(() => expect(statusRow()).toBeDefined())
  ;[...statusRow().querySelectorAll('button')].find((found) => found.textContent.includes('编辑')).click()
  await vi.waitFor(() => expect(document.querySelector('.kind-box button')).not.toBeNull())
  clickIn('.kind-box', '配置标签映射')
  await vi.waitFor(() => expect([...document.querySelectorAll('.mapping-actions button')]).toHaveLength(2))
}
const askTagValue = (label) => async (wrapper) => {
  await openMapping(wrapper)
  clickIn('.mapping-actions', label)
}
const BOXES = [
  ['table: sample rows', TableEditor, table, async (wrapper) => { await button(wrapper, '生成示例数据').trigger('click') },
    '将替换当前的 50 行表格数据', (b) => b.data.length, 50],
  ['basictable: a tag mapping\'s data value', BasictableEditor, basictable, askTagValue('添加映射'),
    '请输入数据值', (b) => b.columns.map((column) => Object.keys(column.config?.tagMapping ?? {}).length), [0, 0, 0, 3, 0]],
  ['basictable: the common mappings', BasictableEditor, basictable, askTagValue('添加常用映射'),
    '选择要添加的常用映射类型', (b) => b.columns.map((column) => Object.keys(column.config?.tagMapping ?? {}).length), [0, 0, 0, 3, 0]]
]

const boxShown = (shown) =>
  [...document.querySelectorAll('.el-message-box')].some((box) => box.textContent.includes(shown) && box.closest('.el-overlay').style.display !== 'none')

it.each(BOXES)('%s: the box asked for a node closes when the next is shown, and only that box', async (_, editor, config, ask, text, read, expected) => {
  ElMessageBox.alert('别的提示', '提示').catch(() => {})
  const b = newDatas(config)
  const wrapper = mountEditorForTest(editor, newDatas(config))
  await ask(wrapper)
  await vi.waitFor(() => expect(boxShown(text)).toBe(true))
  await wrapper.setProps({ datas: b })
  await vi.waitFor(() => expect(boxShown(text)).toBe(false))
  expect(boxShown('别的提示')).toBe(true)
  expect(read(b)).toEqual(expected)
})

it.each(BOXES)('%s: the box asked for a node closes when its editor is put away for another kind, and only that box', async (_, editor, config, ask, text) => {
  ElMessageBox.alert('别的提示', '提示').catch(() => {})
  const datas = newDatas(config)
  const { wrapper, putAway } = keepEditor(editor, datas)
  await ask(wrapper)
  await vi.waitFor(() => expect(boxShown(text)).toBe(true))
  const before = JSON.stringify(datas)
  await putAway()
  await vi.waitFor(() => expect(boxShown(text)).toBe(false))
  expect(boxShown('别的提示')).toBe(true)
  expect(JSON.stringify(datas)).toBe(before)
})

// Dialogs of parts inside an editor, each with what opens it and its title.
const PART_DIALOGS = [
  ['the colour picker of the tabs editor', NewtabsEditor, newtabs, async (wrapper) => { await wrapper.find('.color-field').trigger('click') }, '选择颜色'],
  ['the tag mapping of the basic table\'s column', BasictableEditor, basictable, openMapping, '标签映射配置']
]
const dialogShown = (title) => shownDialogs().some((overlay) => overlay.querySelector('.el-dialog__title')?.textContent === title)

describe.each(PART_DIALOGS)('%s', (_, editor, config, open, title) => {
  it('closes when the editor is given another node', async () => {
    const wrapper = mountEditorForTest(editor, newDatas(config))
    await open(wrapper)
    await vi.waitFor(() => expect(dialogShown(title)).toBe(true))
    await wrapper.setProps({ datas: newDatas(config) })
    await vi.waitFor(() => expect(dialogShown(title)).toBe(false))
  })

  it('closes when the editor is put away for another kind', async () => {
    const { wrapper, putAway } = keepEditor(editor, newDatas(config))
    await open(wrapper)
    await vi.waitFor(() => expect(dialogShown(title)).toBe(true))
    await putAway()
    await vi.waitFor(() => expect(shownDialogs()).toHaveLength(0))
  })
})

// Each editor with an image or icon field: what datas A needs for the field to
// show, the key the field writes and what it picks.
const PICKERS = [
  ['image', ImageEditor, imageConfig, {}, 'imageSrc', 'images'],
  ['button', ButtonEditor, buttonConfig, { circle: true }, 'icon', 'icons'],
  ['input', InputEditor, inputConfig, {}, 'prefixIcon', 'icons']
]

describe.each(PICKERS)('the %s editor\'s picker', (_, editor, config, needs, key, kind) => {
  beforeEach(() => {
    vi.spyOn(imageApiService, 'getImages').mockResolvedValue({ success: true, data: { images: [{ id: 7, url: 'u7' }] } })
  })

  it('opened for a node, closes when the next is shown', async () => {
    const wrapper = mountEditorForTest(editor, newDatas(config, needs))
    await wrapper.find('.selector-trigger').trigger('click')
    await vi.waitFor(() => expect(openDialogs(wrapper)).toHaveLength(1))
    await wrapper.setProps({ datas: newDatas(config, needs) })
    await nextTick()
    expect(openDialogs(wrapper)).toHaveLength(0)
  })

  it('opened for a node, closes when its editor is put away for another kind', async () => {
    const { wrapper, putAway } = keepEditor(editor, newDatas(config, needs))
    await wrapper.find('.selector-trigger').trigger('click')
    await vi.waitFor(() => expect(shownDialogs()).toHaveLength(1))
    await putAway()
    await vi.waitFor(() => expect(shownDialogs()).toHaveLength(0))
  })

  it.skipIf(kind !== 'images')('an upload that ends once its editor is put away lands in the library, is told, and is chosen for no node', async () => {
    let uploaded
    vi.spyOn(imageApiService, 'uploadImage').mockImplementation(() => new Promise((resolve) => { uploaded = () => resolve({ id: 7, url: 'u7' }) }))
    const told = vi.spyOn(ElMessage, 'success')
    const datas = newDatas(config, needs)
    const { wrapper, putAway } = keepEditor(editor, datas)
    const file = new File(['x'], 'a.png', { type: 'image/png' })
    await wrapper.find('.selector-trigger').trigger('drop', { dataTransfer: { files: [file] } })
    await vi.waitFor(() => expect(uploaded).toBeTypeOf('function'))
    const before = datas[key]
    await putAway()
    uploaded()
    await vi.waitFor(() => expect(told).toHaveBeenCalledWith('图片上传成功'))
    expect(imageApiService.uploadImage).toHaveBeenCalledTimes(1)
    expect(datas[key]).toBe(before)
  })

  it.skipIf(kind !== 'images')('chooses an upload that ends once the next node is shown for neither node', async () => {
    let uploaded
    vi.spyOn(imageApiService, 'uploadImage').mockImplementation(() => new Promise((resolve) => { uploaded = () => resolve({ id: 7, url: 'u7' }) }))
    const a = newDatas(config, needs)
    const b = newDatas(config, needs)
    const wrapper = mountEditorForTest(editor, a)
    const file = new File(['x'], 'a.png', { type: 'image/png' })
    await wrapper.find('.selector-trigger').trigger('drop', { dataTransfer: { files: [file] } })
    await vi.waitFor(() => expect(uploaded).toBeTypeOf('function'))
    const before = [a[key], b[key]]
    await wrapper.setProps({ datas: b })
    uploaded()
    await vi.waitFor(() => expect(imageApiService.getImages).toHaveBeenCalled())
    await settle()
    expect([a[key], b[key]]).toEqual(before)
  })
})
