import { describe, it, expect, beforeEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { canvasFileName } from '@/stores/designStore'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService'
import { freshDesignStore, node, place } from './support.js'

let store
beforeEach(() => {
  store = freshDesignStore()
})

describe('operation names', () => {
  it('exposes the edit operations that live debug reacts to as actions', () => {
    const seen = []
    store.$onAction(({ name }) => seen.push(name))
    const calls = [
      ['addComponent', { id: 'g', type: 'el-radio-group' }],
      ['deleteComponent', 'nothere'],
      ['updateComponentStyle', 'g', { left: '1px' }],
      ['updateComponentProps', 'g', { size: 'small' }],
      ['updateComponentRootProps', 'g', { name: 'group' }],
      ['moveComponent', 'g', null, { top: '2px' }],
      ['copyComponent', 'g'],
      ['pasteComponent'],
      ['alignSelectedComponents', 'left'],
      ['resizeSelectedComponents', 'both'],
      ['refreshComponent', 'g'],
      ['addOptionToGroup', 'g', 'el-radio'],
      ['removeOptionFromGroup', 'g', 'nothere'],
      ['updateOptionInGroup', 'g', 'nothere', {}],
      ['renameCanvas', 'nothere', 'x']
    ]
    expect(calls).toHaveLength(15)
    for (const [name, ...args] of calls) store[name](...args)
    expect(seen).toEqual(calls.map(([name]) => name))
  })
})

describe('canvases', () => {
  it('derives the page file name from the name at creation', () => {
    expect.soft(canvasFileName('Main  Window 2')).toBe('main_window_2')
    expect.soft(canvasFileName('主窗口')).toBe('')
    expect.soft(canvasFileName('Log-in page!')).toBe('login_page')
    const id = store.createCanvas('My Window')
    store.renameCanvas(id, 'Other')
    expect(store.currentCanvas).toMatchObject({ name: 'Other', fileName: 'my_window' })
    expect(store.currentCanvas.id).toMatch(/^canvas-[0-9a-f]{8}$/)
    expect(store.currentCanvas.canvasSize).toEqual({ width: 600, height: 400 })
    expect(store.currentCanvas.canvasStyle).toMatchObject({ backgroundColor: '#ffffff', opacity: 100, borderRadius: 4 })
  })

  it('removing the only canvas leaves one fresh current canvas', () => {
    const id = store.createCanvas()
    store.removeCanvas(id)
    expect(store.canvasList).toHaveLength(1)
    expect(store.currentCanvas.name).toBe('新建窗口')
    expect(store.currentCanvasId).not.toBe(id)
  })

  it('removing the current last canvas makes the new last one current and empties history', () => {
    const ids = [store.createCanvas('a'), store.createCanvas('b'), store.createCanvas('c')]
    store.switchCanvas(ids[2])
    place(store, node('n1'))
    store.selectComponent('n1')
    store.removeCanvas(ids[2])
    expect(store.currentCanvasId).toBe(ids[1])
    expect(store.canUndo).toBe(false)
    expect(store.selectedComponentId).toBeNull()
  })

  it('removing the current middle canvas makes its successor current', () => {
    const ids = [store.createCanvas('a'), store.createCanvas('b'), store.createCanvas('c')]
    store.switchCanvas(ids[1])
    store.removeCanvas(ids[1])
    expect(store.currentCanvasId).toBe(ids[2])
  })

  it('switching to an unknown canvas changes nothing', () => {
    store.createCanvas()
    place(store, node('n1'))
    store.selectComponent('n1')
    store.switchCanvas('canvas-nothere')
    expect(store.selectedComponentId).toBe('n1')
    expect(store.canUndo).toBe(true)
  })

  it.each([
    ['adding', () => store.createCanvas('x')],
    ['removing', () => store.removeCanvas(store.currentCanvasId)],
    ['renaming', () => store.renameCanvas(store.currentCanvasId, 'y')],
    ['resizing', () => store.updateCanvasSize({ width: 800, height: 600 })],
    ['restyling', () => store.updateCanvasStyle({ backgroundColor: '#000' })]
  ])('%s a window marks the project unsaved', (_, change) => {
    store.initializeDesigner()
    expect(projectSaveLoadService.getHasUnsavedChanges()).toBe(false)
    change()
    expect(projectSaveLoadService.getHasUnsavedChanges()).toBe(true)
  })
})

describe('addComponent', () => {
  it('creates the main window on the first add', () => {
    const id = store.addComponent({ type: 'ov-button' })
    expect(store.getAllCanvasInfo.map((c) => c.name)).toEqual(['主窗口'])
    expect(store.canvasComponents.map((n) => n.id)).toEqual([id])
    expect(id).toMatch(/^ov-button-[0-9a-f]{8}$/)
  })

  it('hands out consecutive z-indices whatever was given', () => {
    const a = store.addComponent({ type: 'ov-button', style: { zIndex: 99 } })
    const b = store.addComponent({ type: 'ov-button' })
    expect(store.findComponentById(store.canvasComponents, a).style.zIndex).toBe(1)
    expect(store.findComponentById(store.canvasComponents, b).style.zIndex).toBe(2)
    expect(store.currentMaxZIndex).toBe(2)
  })

  it.each([
    ['a library node without a size', { type: 'ov-button' }, { width: '100px', height: '32px' }],
    ['the title bar', { type: 'ov-title-bar', style: { left: 30, top: 40, width: '10px' } }, { left: 0, top: 0, width: '100%' }],
    ['a span', { type: 'span' }, { color: '#606266', width: '100px', height: '32px' }],
    ['a div with schema defaults', { type: 'div', style: { width: '' } }, { width: '100px', height: '100px', display: 'block' }],
    ['a card keeping its own width', { type: 'el-card', style: { width: '10px' } }, { width: '10px', height: '200px' }],
    ['a library node sized 0', { type: 'ov-button', style: { width: 0, height: 0 } }, { width: 0, height: 0 }]
  ])('styles %s', (_, given, expected) => {
    const id = store.addComponent(given)
    expect(store.findComponentById(store.canvasComponents, id).style).toMatchObject(expected)
  })

  it('writes the node id into datas, keeping the given datas object', () => {
    const datas = { text: 'hi' }
    const id = store.addComponent({ type: 'ov-button', props: { datas } })
    const own = store.addComponent({ id: 'service-x-1', type: 'messagebox' })
    expect(datas.id).toBe(id)
    expect(store.findComponentById(store.canvasComponents, id).props.datas.text).toBe('hi')
    expect(store.findComponentById(store.canvasComponents, own).props.datas).toEqual({ id: 'service-x-1' })
  })

  it.each([
    ['an unnamed node with a text takes the text as its name', { datas: { text: '按钮' } }, undefined, '按钮'],
    ['a node given a name keeps it', { datas: { text: '按钮' } }, '保存', '保存'],
    ['an empty text names nothing', { datas: { text: '' } }, undefined, undefined],
    ['a text that is no string names nothing', { datas: { text: 3 } }, undefined, undefined]
  ])('%s, within the one step of the add', (_, props, name, expected) => {
    const id = store.addComponent({ type: 'ov-button', name, props })
    expect(store.findComponentById(store.canvasComponents, id).name).toBe(expected)
    store.undo()
    expect(store.canvasComponents).toHaveLength(0)
  })

  it('fills schema defaults only where the key is missing, as deep copies', () => {
    const a = store.addComponent({ type: 'el-select', props: { placeholder: 'mine' } })
    const b = store.addComponent({ type: 'el-select' })
    const [na, nb] = [a, b].map((id) => store.findComponentById(store.canvasComponents, id))
    expect(na.props.placeholder).toBe('mine')
    expect(nb.props.placeholder).toBe('请选择')
    na.props.options.push({ label: 'x', value: 'x' })
    expect(nb.props.options).toHaveLength(3)
    const slider = store.findComponentById(store.canvasComponents, store.addComponent({ type: 'el-slider' }))
    expect(slider.style.height).toBe('32px')
    expect(slider.props.height).toBe(200)
  })

  it.each([
    ['el-radio-group', undefined, ['el-radio']],
    ['el-checkbox-group', undefined, ['el-checkbox']],
    ['el-radio-group', [{ id: 'r1', type: 'el-radio', props: {} }, { id: 'r2', type: 'el-radio', props: {} }], ['el-radio', 'el-radio']]
  ])('gives %s its options', (type, children, types) => {
    const id = store.addComponent({ type, children })
    const group = store.findComponentById(store.canvasComponents, id)
    expect(group.children.map((c) => c.type)).toEqual(types)
    if (!children) {
      expect(group.children[0].props).toEqual({ label: '选项1', textContent: '选项1' })
      expect(group.children[0].id).toMatch(new RegExp(`^${types[0]}-[0-9a-f]{8}$`))
    }
  })

  it('places into a parent, or at the top level when the parent is unknown', () => {
    const parent = store.addComponent({ type: 'ov-card', children: [] })
    const child = store.addComponent({ type: 'ov-button' }, parent)
    const stray = store.addComponent({ type: 'ov-button' }, 'ov-card-missing')
    const onCanvas = store.addComponent({ type: 'ov-button' }, 'canvas')
    expect(store.findParentComponent(store.canvasComponents, child).id).toBe(parent)
    expect(store.canvasComponents.map((n) => n.id)).toEqual([parent, stray, onCanvas])
    expect(console.warn).toHaveBeenCalledWith('[Store AddComponent] 父组件 ov-card-missing 未找到，将组件添加到顶层')
  })
})

describe('tree edits', () => {
  it('lists the tree depth first', () => {
    store.addComponent(node('A', {}, { children: [node('B'), node('C', {}, { children: [node('D')] })] }))
    store.updateComponentRootProps('B', { visible: false })
    expect(store.allComponentsFlatList.map(({ id, depth, visible }) => [id, depth, visible])).toEqual([
      ['A', 0, true], ['B', 1, false], ['C', 1, true], ['D', 2, true]
    ])
  })

  it('moves within the same parent by style only and out of a container without its section', () => {
    place(store, node('box', {}, { children: [] }), node('n', { left: '0px' }))
    store.moveComponent('n', 'box', { left: '5px' }, 'box')
    const moved = store.findComponentById(store.canvasComponents, 'n')
    expect(moved.targetSectionId).toBe('box')
    store.moveComponent('n', 'box', { left: '10px' }, 'other')
    expect(moved).toMatchObject({ targetSectionId: 'box', style: { left: '10px' } })
    store.moveComponent('n', null, { left: '20px' })
    expect(store.canvasComponents.map((c) => c.id)).toEqual(['box', 'n'])
    expect('targetSectionId' in store.findComponentById(store.canvasComponents, 'n')).toBe(false)
  })

  it('raises the z-index high mark from style updates', () => {
    place(store, node('a'))
    store.updateComponentStyle('a', { zIndex: '40' })
    expect(store.currentMaxZIndex).toBe(40)
    store.updateComponentStyle('nothere', { zIndex: 90 })
    expect(console.warn).toHaveBeenCalledWith('[Store] 找不到要更新的组件: nothere')
    expect(store.currentMaxZIndex).toBe(40)
  })

  it('deletes anywhere in the tree and drops the single selection', () => {
    place(store, node('A', {}, { children: [node('B')] }))
    store.selectComponent('B')
    store.deleteComponent('B')
    expect(store.findComponentById(store.canvasComponents, 'B')).toBeNull()
    expect(store.selectedComponentId).toBeNull()
  })

  it('locking the selected node drops the selection', () => {
    place(store, node('a'))
    store.selectComponent('a')
    store.toggleComponentLock('a')
    expect(store.isComponentLocked('a')).toBe(true)
    expect(store.selectedComponentId).toBeNull()
  })

  it('refreshing a plain node only hides and re-shows it', async () => {
    const reloads = vi.fn()
    document.addEventListener('component-force-reload', reloads)
    place(store, node('a'), node('db', {}, { props: { _isDatabaseComponent: true, _databaseId: 'rec1' } }))
    store.refreshComponent('a')
    expect(store.findComponentById(store.canvasComponents, 'a').visible).toBe(false)
    await nextTick()
    expect(store.findComponentById(store.canvasComponents, 'a').visible).toBe(true)
    expect(reloads).not.toHaveBeenCalled()
    store.refreshComponent('db')
    expect(reloads.mock.calls[0][0].detail).toMatchObject({ componentId: 'db', databaseId: 'rec1' })
    document.removeEventListener('component-force-reload', reloads)
  })

  it('edits the options of a group', () => {
    const id = store.addComponent({ type: 'el-radio-group' })
    store.addOptionToGroup(id, 'el-radio')
    const group = store.findComponentById(store.canvasComponents, id)
    expect(group.children[1].props).toEqual({ label: '选项2', textContent: '选项2' })
    store.updateOptionInGroup(id, group.children[1].id, { label: 'B' })
    expect(group.children[1].props).toEqual({ label: 'B', textContent: '选项2' })
    store.removeOptionFromGroup(id, group.children[0].id)
    expect(group.children.map((c) => c.props.label)).toEqual(['B'])
  })
})

describe('selection', () => {
  it('ctrl-toggles a multi-selection and falls back to a single one', () => {
    place(store, node('a'), node('b'))
    store.toggleComponentSelection('a', true)
    store.toggleComponentSelection('b', true)
    expect(store.selectedComponentIds).toEqual(['a', 'b'])
    expect(store.selectedComponentId).toBeNull()
    store.toggleComponentSelection('b', true)
    expect(store.selectedComponentIds).toEqual([])
    expect(store.selectedComponentId).toBe('a')
    expect(store.isMultiSelectMode).toBe(false)
  })

  it('selects all top-level nodes', () => {
    place(store, node('a'), node('b', {}, { children: [node('c')] }))
    store.selectAllComponents()
    expect(store.selectedComponentIds).toEqual(['a', 'b'])
    expect(store.isMultiSelectMode).toBe(true)
  })

  it('answers per node which one is selected, however the selection is set', () => {
    place(store, node('a'), node('b'))
    const selected = () => ['a', 'b', 'canvas'].filter((id) => store.isNodeSelected(id))
    store.selectComponent('a')
    expect(selected()).toEqual(['a'])
    store.toggleComponentSelection('b')
    expect(selected()).toEqual(['b'])
    store.selectedComponentId = 'canvas'
    expect(selected()).toEqual(['canvas'])
    store.selectComponent('b')
    store.undo()
    expect(selected()).toEqual([])
    store.selectComponent('a')
    store.$reset()
    expect(selected()).toEqual([])
  })

  it('announces a selection after the next tick', async () => {
    const selected = vi.fn()
    document.addEventListener('component-selected', selected)
    store.selectComponent('canvas')
    expect(selected).not.toHaveBeenCalled()
    await nextTick()
    expect(selected.mock.calls[0][0].detail).toEqual({ id: 'canvas' })
    document.removeEventListener('component-selected', selected)
  })
})

describe('clipboard', () => {
  it('pastes with an empty clipboard as a warning without history', () => {
    store.initializeDesigner()
    expect(store.pasteComponent()).toBeUndefined()
    expect(console.warn).toHaveBeenCalledWith('[Store] 剪贴板为空，无法粘贴')
    expect(store.canUndo).toBe(false)
  })

  it('pastes a container with fresh ids, sections following their container', () => {
    place(store, node('outer', {}, { children: [] }))
    store.addComponent(
      node('card', { left: '10px', top: '5px' }, {
        targetSectionId: 'outer',
        children: [
          node('in-a', { left: '1px' }, { targetSectionId: 'card' }),
          node('in-b', {}, { targetSectionId: 'card-tab2', children: [node('deep', {}, { targetSectionId: 'in-b' })] })
        ]
      }),
      'outer'
    )
    store.copyComponent('card')
    const maxBefore = store.currentMaxZIndex
    const id = store.pasteComponent()
    const copy = store.canvasComponents.at(-1)
    expect(copy.id).toBe(id)
    expect(id).toMatch(/^ov-button-[0-9a-f]{8}$/)
    expect('targetSectionId' in copy).toBe(false)
    expect(copy.style).toMatchObject({ left: '30px', top: '25px', zIndex: maxBefore + 1 })
    const [a, b] = copy.children
    const deep = b.children[0]
    for (const n of [copy, a, b, deep]) expect(n.props.datas.id).toBe(n.id)
    expect(new Set([copy.id, a.id, b.id, deep.id, 'card', 'in-a', 'in-b', 'deep']).size).toBe(8)
    expect(a).toMatchObject({ targetSectionId: copy.id, style: { left: '1px' } })
    expect(b.targetSectionId).toBe(`${copy.id}-tab2`)
    expect(deep.targetSectionId).toBe(b.id)
    expect(store.selectedComponentId).toBe(id)
  })

  it('names a pasted copy of an unnamed node and the unnamed nodes inside it after their texts', () => {
    place(store, node('box', {}, { children: [] }))
    const box = store.findComponentById(store.canvasComponents, 'box')
    box.props = { datas: { id: 'box', text: '卡片' } }
    box.children.push({ id: 'inner', type: 'ov-button', name: '确定', props: { datas: { id: 'inner', text: '按钮' } }, style: {} })
    box.children.push({ id: 'bare', type: 'ov-button', props: { datas: { id: 'bare', text: '按钮' } }, style: {} })
    store.copyComponent('box')
    store.pasteComponent()
    const copy = store.canvasComponents.at(-1)
    expect([copy.name, ...copy.children.map((child) => child.name)]).toEqual(['卡片', '确定', '按钮'])
    expect(box.name).toBeUndefined()
  })

  it('pastes onto the canvas that is current, again at the same offset from the original', () => {
    const first = store.createCanvas('a')
    place(store, node('n', { left: '100px', top: 'auto' }))
    store.copyComponent('n')
    const second = store.createCanvas('b')
    store.switchCanvas(second)
    store.pasteComponent()
    store.pasteComponent()
    expect(store.canvasComponents.map((c) => [c.style.left, c.style.top])).toEqual([['120px', '20px'], ['120px', '20px']])
    store.switchCanvas(first)
    expect(store.canvasComponents).toHaveLength(1)
  })
})
