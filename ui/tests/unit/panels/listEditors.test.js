import 'fake-indexeddb/auto'
import { describe, it, expect, vi } from 'vitest'
import OptionsEditor from '@/components/panels/OptionsEditor/OptionsEditor.vue'
import SelectOptionsEditor from '@/components/panels/SelectOptionsEditor/SelectOptionsEditor.vue'
import TableColumnsEditor from '@/components/panels/TableColumnsEditor/TableColumnsEditor.vue'
import { mountWith, flushPromises, typeOnly, withFreshEditor } from './support.js'

const editor = withFreshEditor()

const nodeOf = (id) => editor.store.findComponentById(editor.store.canvasComponents, id)
const buttonWithText = (wrapper, text) => wrapper.findAll('button').find((b) => b.text() === text)

describe('OptionsEditor', () => {
  it('adds and removes group options through the store, each an undo step', async () => {
    const { store } = editor
    store.addComponent({ id: 'g1', type: 'el-radio-group', props: {} })
    store.addOptionToGroup('g1', 'el-radio')
    const wrapper = await mountWith(OptionsEditor, editor, { props: { componentId: 'g1' } })
    expect(wrapper.findAll('.option-row')).toHaveLength(2)

    await buttonWithText(wrapper, '添加选项').trigger('click')
    const added = nodeOf('g1').children[2]
    expect(added).toMatchObject({ type: 'el-radio', props: { label: '选项3', textContent: '选项3' } })

    await wrapper.findAll('.option-delete')[0].trigger('click')
    await wrapper.findAll('.option-delete')[0].trigger('click')
    expect(wrapper.findAll('.option-row')).toHaveLength(1)
    store.undo()
    await flushPromises()
    expect(nodeOf('g1').children).toHaveLength(2)
  })

  it('a keystroke reaches the option only through the store, so undo takes it back', async () => {
    const { store } = editor
    store.addComponent({ id: 'g1', type: 'el-checkbox-group', props: {} })
    const wrapper = await mountWith(OptionsEditor, editor, { props: { componentId: 'g1' } })
    await wrapper.find('.option-text input').setValue('苹果')
    await wrapper.find('.option-value input').setValue('apple')
    expect(nodeOf('g1').children[0].props).toEqual({ label: 'apple', textContent: '苹果' })
    store.undo()
    expect(nodeOf('g1').children[0].props).toEqual({ label: '选项1', textContent: '苹果' })
    await buttonWithText(wrapper, '添加选项').trigger('click')
    expect(nodeOf('g1').children.at(-1).type).toBe('el-checkbox')
  })

  it('asks for a group when the id names no group', async () => {
    const wrapper = await mountWith(OptionsEditor, editor, { props: { componentId: 'nothing' } })
    expect(wrapper.text()).toBe('请先选择一个选项组组件。')
  })
})

describe('SelectOptionsEditor', () => {
  it('shows texts as records and leaves the node alone until the first commit', async () => {
    const { store } = editor
    store.addComponent({ id: 's1', type: 'el-select', props: { options: ['a', 'b'] } })
    const update = vi.spyOn(store, 'updateComponentProps')
    const wrapper = await mountWith(SelectOptionsEditor, editor, { props: { componentId: 's1' } })
    const values = wrapper.findAll('.option-row input').map((input) => input.element.value)
    expect(values).toEqual(['a', 'a', 'b', 'b'])
    expect(update).not.toHaveBeenCalled()
    expect(nodeOf('s1').props.options).toEqual(['a', 'b'])

    await wrapper.find('.option-label input').setValue('甲')
    await wrapper.find('.option-label input').trigger('change')
    expect(nodeOf('s1').props.options).toEqual([{ label: '甲', value: 'a' }, { label: 'b', value: 'b' }])
  })

  it('commits copies: typing after a commit changes the node only at the next commit, and undo restores it', async () => {
    const { store } = editor
    store.addComponent({ id: 's1', type: 'el-select', props: { options: [{ label: 'x', value: 1 }] } })
    const wrapper = await mountWith(SelectOptionsEditor, editor, { props: { componentId: 's1' } })
    await buttonWithText(wrapper, '添加选项').trigger('click')
    expect(nodeOf('s1').props.options).toEqual([{ label: 'x', value: 1 }, { label: '选项2', value: 'option2' }])

    const label = wrapper.findAll('.option-label input')[1]
    await typeOnly(label, '改')
    expect(nodeOf('s1').props.options[1].label).toBe('选项2')
    await label.trigger('change')
    expect(nodeOf('s1').props.options[1].label).toBe('改')
    store.undo()
    expect(nodeOf('s1').props.options[1].label).toBe('选项2')
  })

  it('gives an empty select its first option at once and lists nothing for an unknown id', async () => {
    editor.store.addComponent({ id: 's1', type: 'el-select', props: { options: [] } })
    await mountWith(SelectOptionsEditor, editor, { props: { componentId: 's1' } })
    expect(nodeOf('s1').props.options).toEqual([{ label: '选项1', value: 'option1' }])
    const missing = await mountWith(SelectOptionsEditor, editor, { props: { componentId: 'nothing' } })
    expect(missing.text()).toContain('当前没有选项。点击添加按钮创建选项。')
  })
})

describe('TableColumnsEditor', () => {
  it('gives a table without columns the two defaults, then adds a third', async () => {
    editor.store.addComponent({ id: 't1', type: 'el-table', props: { columns: [] } })
    const wrapper = await mountWith(TableColumnsEditor, editor, { props: { componentId: 't1' } })
    expect(nodeOf('t1').props.columns).toEqual([
      { label: 'ID', prop: 'id', width: 100, align: 'center' },
      { label: '名称', prop: 'name', width: 200, align: 'left' }
    ])
    await buttonWithText(wrapper, '添加列').trigger('click')
    expect(nodeOf('t1').props.columns[2]).toEqual({ label: '列3', prop: 'column3', width: 150, align: 'center' })
    expect(wrapper.findAll('.el-collapse-item__header').map((h) => h.text())).toEqual(['列 1: ID', '列 2: 名称', '列 3: 列3'])
  })

  it('edits copies of the columns and refuses data that is not a list', async () => {
    const { store } = editor
    store.addComponent({ id: 't1', type: 'el-table', props: { columns: [{ label: 'A', prop: 'a', width: 80, align: 'left' }], data: [{ a: 1 }] } })
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const wrapper = await mountWith(TableColumnsEditor, editor, { props: { componentId: 't1' } })
    const title = wrapper.find('.column-label input')
    await typeOnly(title, 'B')
    expect(nodeOf('t1').props.columns[0].label).toBe('A')
    await title.trigger('change')
    expect(nodeOf('t1').props.columns[0].label).toBe('B')

    const area = wrapper.find('.data-text textarea')
    expect(JSON.parse(area.element.value)).toEqual([{ a: 1 }])
    await area.setValue('{"id":1}')
    await area.trigger('change')
    expect(nodeOf('t1').props.data).toEqual([{ a: 1 }])
    expect(error).toHaveBeenCalledWith('表格数据格式不正确，应为数组')
    expect(area.element.value).toBe('{"id":1}')
    await area.setValue('[{"id":2}]')
    await area.trigger('change')
    expect(nodeOf('t1').props.data).toEqual([{ id: 2 }])
  })
})
