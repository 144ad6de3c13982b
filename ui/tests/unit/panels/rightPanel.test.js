import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, vi } from 'vitest'
import { defineComponent, h, nextTick, onUnmounted } from 'vue'
import RightPanel from '@/components/panels/RightPanel/RightPanel.vue'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService.js'
import { mountWith, type, flushPromises, withFreshEditor } from './support.js'

// Stands in for a library editor: it changes the live datas in place.
const lifecycle = []
const FakeButtonEditor = defineComponent({
  name: 'buttonstyle',
  props: { datas: { type: Object, required: true } },
  setup(props) {
    lifecycle.push(['created', props.datas.id])
    onUnmounted(() => lifecycle.push(['destroyed', props.datas.id]))
    return () => h('div', { class: 'fake-editor' }, props.datas.text)
  }
})

// As some library editors do: a field older nodes lack is filled while it is set up.
const FillingLinkEditor = defineComponent({
  name: 'linkstyle',
  props: { datas: { type: Object, required: true } },
  setup(props) {
    if (props.datas.underline === undefined) props.datas.underline = true
    return () => h('div', { class: 'fake-editor' }, props.datas.text)
  }
})

const editor = withFreshEditor()
beforeEach(() => {
  lifecycle.length = 0
})

const panel = () => mountWith(RightPanel, editor, { components: { buttonstyle: FakeButtonEditor, linkstyle: FillingLinkEditor } })
const button = (id, datas = { text: '按钮' }) => ({ id, type: 'ov-button', props: { datas }, style: { left: '10px', top: '20px' } })
const nodeOf = (id) => editor.store.findComponentById(editor.store.canvasComponents, id)

describe('RightPanel: layout', () => {
  it('shows only the empty note for an empty window until the canvas is selected', async () => {
    const wrapper = await panel()
    expect(wrapper.text()).toBe('画布上还没有组件')
    wrapper.vm.handleCanvasClick()
    // The panel follows a selection once the frame showing it is painted.
    await vi.waitFor(() => expect(wrapper.findAll('.el-tabs__item').map((t) => t.text())).toEqual(['属性', '服务', '布局']))
  })

  // A window that gets its nodes (a project opened) is drawn before the panel sets up its tabs.
  it('drops the empty note as soon as the window has a node and sets up the tabs after that frame; the note is back with the last node gone', async () => {
    const wrapper = await panel()
    editor.store.addComponent(button('b1'))
    await nextTick()
    expect(wrapper.find('.panel-empty').exists()).toBe(false)
    expect(wrapper.find('.el-tabs').exists()).toBe(false)
    await vi.waitFor(() => expect(wrapper.findAll('.el-tabs__item').map((t) => t.text())).toEqual(['属性', '服务', '布局']))
    editor.store.deleteComponent('b1')
    await nextTick()
    expect(wrapper.text()).toBe('画布上还没有组件')
  })

  it('offers every node in the select and tells the user to pick one', async () => {
    const { store } = editor
    store.addComponent({ id: 'el-card-11111111', type: 'el-card', name: '卡片', props: {} })
    store.addComponent({ id: 'el-input-22222222', type: 'el-input', props: {}, visible: false }, 'el-card-11111111')
    const wrapper = await panel()
    expect(wrapper.text()).toContain('通过上方列表或点击画布选择组件')
    await wrapper.find('.node-select .el-select__wrapper').trigger('click')
    await flushPromises()
    const labels = [...document.querySelectorAll('.el-select-dropdown__item')].map((el) => el.textContent.trim())
    expect(labels).toEqual(['卡片 (el-card) - 11111111', '未命名 (el-input) - 22222222 [隐藏]'])
    expect(document.querySelectorAll('.el-select-dropdown__item span')[1].style.paddingLeft).toBe('15px')
  })
})

describe('RightPanel: following a library editor', () => {
  it('records one real change as one update, skips an equal value, and one undo takes it back', async () => {
    const { store } = editor
    store.addComponent(button('b1', { text: '按钮', buttonText: 'A' }))
    store.selectComponent('b1')
    await panel()
    const update = vi.spyOn(store, 'updateComponentProps')

    nodeOf('b1').props.datas.buttonText = 'A'
    await flushPromises()
    expect(update).not.toHaveBeenCalled()

    nodeOf('b1').props.datas.eventTypes = { click: true }
    await flushPromises()
    nodeOf('b1').props.datas.eventTypes = { click: true }
    await flushPromises()
    expect(update).toHaveBeenCalledTimes(1)

    nodeOf('b1').props.datas.buttonText = 'B'
    await flushPromises()
    expect(update).toHaveBeenCalledTimes(2)
    expect(update.mock.calls[1][1].datas).toBe(nodeOf('b1').props.datas)
    expect(projectSaveLoadService.hasUnsavedChanges).toBe(true)

    store.undo()
    await flushPromises()
    expect(nodeOf('b1').props.datas.buttonText).toBe('A')
    expect(nodeOf('b1').props.datas.eventTypes).toEqual({ click: true })
    expect(update).toHaveBeenCalledTimes(2)
  })

  it('hands the editor set up for one node the next node of its kind', async () => {
    const { store } = editor
    store.addComponent(button('b1', { text: '一' }))
    store.addComponent(button('b2', { text: '二' }))
    store.selectComponent('b1')
    const wrapper = await panel()
    expect(wrapper.find('.fake-editor').text()).toBe('一')
    store.selectComponent('b2')
    await flushPromises()
    // The canvas shows the new selection first; the panel follows once it is painted.
    expect(wrapper.find('.fake-editor').text()).toBe('一')
    await vi.waitFor(() => expect(wrapper.find('.fake-editor').text()).toBe('二'))
    expect(lifecycle).toEqual([['created', 'b1']])
  })

  // One node a case: each mounts a whole form of generic rows.
  it.each([
    ['a named library node', { ...button('n1'), name: '按钮' }],
    ['a library node holding what its editor fills in', { id: 'n1', type: 'ov-link', name: '链接', props: { datas: { text: '链接', underline: false } } }],
    ['a library node of an older file without its datas', { ...button('n1'), name: '按钮' }, (node) => delete node.props.datas],
    ['a switch row of an older file without its value', { id: 'n1', type: 'el-switch', name: 'x', props: {} }, (node) => delete node.props.disabled],
    ['a number row holding a percentage', { id: 'n1', type: 'el-divider', name: 'y', props: {} }]
  ])('showing %s writes nothing', async (_, node, age = () => {}) => {
    const { store } = editor
    store.addComponent(node)
    age(nodeOf('n1'))
    projectSaveLoadService.markAsSaved()
    const writes = ['updateComponentProps', 'updateComponentStyle', 'updateComponentRootProps'].map((name) => vi.spyOn(store, name))
    store.selectComponent('n1')
    await panel()
    for (const write of writes) expect(write).not.toHaveBeenCalled()
    expect(projectSaveLoadService.hasUnsavedChanges).toBe(false)
  })

  it('gives a node without datas the one its editor changed, with that change, as one step', async () => {
    const { store } = editor
    store.addComponent({ ...button('n1'), name: '按钮' })
    delete nodeOf('n1').props.datas
    projectSaveLoadService.markAsSaved()
    store.selectComponent('n1')
    const wrapper = await panel()
    const update = vi.spyOn(store, 'updateComponentProps')
    const shown = wrapper.findComponent(FakeButtonEditor).props('datas')
    expect(nodeOf('n1').props.datas).toBeUndefined()
    shown.text = '改过'
    await vi.waitFor(() => expect(update).toHaveBeenCalledTimes(1))
    expect(nodeOf('n1').props.datas).toEqual({ text: '改过' })
    expect(projectSaveLoadService.hasUnsavedChanges).toBe(true)
    store.undo()
    expect(nodeOf('n1').props.datas).toBeUndefined()
  })

  it('records the field an editor fills in for a node of an older file as one step, and the project unsaved', async () => {
    const { store } = editor
    store.addComponent({ id: 'n1', type: 'ov-link', name: '链接', props: { datas: { text: '链接' } } })
    projectSaveLoadService.markAsSaved()
    const update = vi.spyOn(store, 'updateComponentProps')
    store.selectComponent('n1')
    await panel()
    await vi.waitFor(() => expect(update).toHaveBeenCalledTimes(1))
    expect(nodeOf('n1').props.datas.underline).toBe(true)
    expect(projectSaveLoadService.hasUnsavedChanges).toBe(true)
    // one step: its undo leaves the node as it was made
    store.undo()
    expect(nodeOf('n1').props.datas).toEqual({ id: 'n1', text: '链接' })
  })
})

describe('RightPanel: basic form', () => {
  it('names a dropped node after its text, also after the name was cleared, and leaves a textless one alone', async () => {
    const { store } = editor
    store.addComponent(button('b1'))
    store.addComponent(button('b2', { text: '' }))
    store.selectComponent('b1')
    const wrapper = await panel()
    expect(nodeOf('b1').name).toBe('按钮')
    await type(wrapper, '.name-field', '')
    expect(nodeOf('b1').name).toBe('按钮')
    const rename = vi.spyOn(store, 'updateComponentRootProps')
    store.selectComponent('b2')
    await flushPromises()
    expect(rename).not.toHaveBeenCalled()
    expect(nodeOf('b2').name).toBeUndefined()
  })

  it('writes X/Y and W/H only while the text parses and falls back on blur', async () => {
    const { store } = editor
    store.addComponent({ ...button('b1'), name: 'n', style: { left: '10px', top: '20px', width: '150px', height: '40px' } })
    store.selectComponent('b1')
    const wrapper = await panel()
    const style = vi.spyOn(store, 'updateComponentStyle')

    await type(wrapper, '.field-x', '-5')
    expect(nodeOf('b1').style).toMatchObject({ left: '0px', top: '20px' })
    await type(wrapper, '.field-x', '-')
    expect(nodeOf('b1').style.left).toBe('0px')

    const width = await type(wrapper, '.field-w', 'abc')
    const calls = style.mock.calls.length
    expect(nodeOf('b1').style.width).toBe('150px')
    await width.trigger('blur')
    await flushPromises()
    expect(style.mock.calls.at(-1)[1]).toEqual({ width: '100px' })
    expect(style.mock.calls.length).toBe(calls + 1)
    expect(width.element.value).toBe('100')

    await type(wrapper, '.field-w', '240')
    expect(nodeOf('b1').style.width).toBe('240px')
    store.updateComponentStyle('b1', { height: '55px' })
    // The fields follow a change once the frame showing it is painted.
    await vi.waitFor(() => expect(wrapper.find('.field-h input').element.value).toBe('55'))
  })

  it('leaves a field the user did not type in as the design holds it and takes a percentage typed in', async () => {
    const { store } = editor
    store.addComponent({ ...button('b1'), name: 'n', style: { left: '0px', top: '0px', width: '100%', height: 'auto' } })
    store.selectComponent('b1')
    const wrapper = await panel()
    const style = vi.spyOn(store, 'updateComponentStyle')
    const width = wrapper.find('.field-w input')
    expect(width.element.value).toBe('100%')
    for (const key of ['x', 'y', 'w', 'h']) {
      const field = wrapper.find(`.field-${key} input`)
      await field.trigger('focus')
      await field.trigger('keyup', { key: 'Enter' })
      await field.trigger('blur')
    }
    await flushPromises()
    expect(style).not.toHaveBeenCalled()
    expect(nodeOf('b1').style).toMatchObject({ width: '100%', height: 'auto' })

    await type(wrapper, '.field-w', '240')
    await type(wrapper, '.field-w', '100%')
    await width.trigger('blur')
    await flushPromises()
    expect(nodeOf('b1').style).toMatchObject({ width: '100%', height: 'auto' })
    expect(width.element.value).toBe('100%')
    expect(wrapper.find('.field-w').text()).not.toContain('px')
  })

  it('does not move a locked node', async () => {
    const { store } = editor
    store.addComponent({ ...button('b1'), name: 'n', locked: true })
    store.selectComponent('b1')
    const wrapper = await panel()
    expect(wrapper.find('.field-x input').element.disabled).toBe(true)
  })
})

describe('RightPanel: generic rows', () => {
  it('stores numbers, px texts and cleared colours and announces the change', async () => {
    const { store } = editor
    store.addComponent({ id: 'r1', type: 'el-row', name: 'r', props: {} })
    store.selectComponent('r1')
    const wrapper = await panel()
    const announced = []
    const listen = (event) => announced.push(event.detail)
    document.addEventListener('component-property-changed', listen)

    const gutter = wrapper.find('[data-row="gutter"] input')
    await gutter.setValue('12')
    await gutter.trigger('blur')
    const width = wrapper.find('[data-row="width"] input')
    await width.setValue('180')
    await width.trigger('blur')
    await flushPromises()
    await new Promise((resolve) => setTimeout(resolve, 0))
    document.removeEventListener('component-property-changed', listen)

    expect(nodeOf('r1').props.gutter).toBe(12)
    expect(nodeOf('r1').style.width).toBe('180px')
    expect(announced).toEqual([
      { componentId: 'r1', property: 'gutter', category: 'props', value: 12 },
      { componentId: 'r1', property: 'width', category: 'style', value: '180px' }
    ])
    expect(projectSaveLoadService.hasUnsavedChanges).toBe(true)
    expect(wrapper.find('[data-row="gutter"] .unit').exists()).toBe(false)
    expect(wrapper.find('[data-row="width"] .unit').text()).toBe('px')
  })
})
