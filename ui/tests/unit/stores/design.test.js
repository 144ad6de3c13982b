import { describe, it, expect, beforeEach, vi } from 'vitest'
import { setActivePinia, createPinia } from 'pinia'
import { nextTick, toRaw } from 'vue'
import { useDesignStore, canvasFileName } from '@/stores/design'
import { projectSaveLoadService } from '@/services/projectSaveLoadService'

let store

beforeEach(() => {
  setActivePinia(createPinia())
  store = useDesignStore()
  projectSaveLoadService.hasUnsavedChanges = false
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'debug').mockImplementation(() => {})
})

const node = (id, style = {}, extra = {}) => ({ id, type: 'ov-button', style, props: { datas: {} }, ...extra })

function place(...nodes) {
  for (const n of nodes) store.addComponent(n)
}

function undoCount() {
  let n = 0
  while (store.canUndo) {
    store.undo()
    n++
  }
  return n
}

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
    place(node('n1'))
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
    place(node('n1'))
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
    ['a card keeping its own width', { type: 'el-card', style: { width: '10px' } }, { width: '10px', height: '200px' }]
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
    place(node('box', {}, { children: [] }), node('n', { left: '0px' }))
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
    place(node('a'))
    store.updateComponentStyle('a', { zIndex: '40' })
    expect(store.currentMaxZIndex).toBe(40)
    store.updateComponentStyle('nothere', { zIndex: 90 })
    expect(console.warn).toHaveBeenCalledWith('[Store] 找不到要更新的组件: nothere')
    expect(store.currentMaxZIndex).toBe(40)
  })

  it('deletes anywhere in the tree and drops the single selection', () => {
    place(node('A', {}, { children: [node('B')] }))
    store.selectComponent('B')
    store.deleteComponent('B')
    expect(store.findComponentById(store.canvasComponents, 'B')).toBeNull()
    expect(store.selectedComponentId).toBeNull()
  })

  it('locking the selected node drops the selection', () => {
    place(node('a'))
    store.selectComponent('a')
    store.toggleComponentLock('a')
    expect(store.isComponentLocked('a')).toBe(true)
    expect(store.selectedComponentId).toBeNull()
  })

  it('refreshing a plain node only hides and re-shows it', async () => {
    const reloads = vi.fn()
    document.addEventListener('component-force-reload', reloads)
    place(node('a'), node('db', {}, { props: { _isDatabaseComponent: true, _databaseId: 'rec1' } }))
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
    place(node('a'), node('b'))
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
    place(node('a'), node('b', {}, { children: [node('c')] }))
    store.selectAllComponents()
    expect(store.selectedComponentIds).toEqual(['a', 'b'])
    expect(store.isMultiSelectMode).toBe(true)
  })

  it('answers per node which one is selected, however the selection is set', () => {
    place(node('a'), node('b'))
    const selected = () => ['a', 'b', 'canvas'].filter((id) => store.isNodeSelected(id))
    store.selectComponent('a')
    expect(selected()).toEqual(['a'])
    store.toggleComponentSelection('b')
    expect(selected()).toEqual(['b'])
    store.selectedComponentId = 'canvas'
    expect(selected()).toEqual(['canvas'])
    store.undo()
    expect(selected()).toEqual([])
    store.selectComponent('b')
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

describe('history', () => {
  it('keeps 50 of 51 edits', () => {
    place(node('a'))
    for (let i = 0; i < 50; i++) store.updateComponentStyle('a', { left: `${i}px` })
    expect(undoCount()).toBe(50)
    store.undo()
    expect(store.findComponentById(store.canvasComponents, 'a').style.left).toBeUndefined()
  })

  it('a new edit after an undo empties redo', async () => {
    place(node('a'), node('b'))
    store.undo()
    expect(store.canRedo).toBe(true)
    await nextTick()
    store.updateComponentStyle('a', { left: '1px' })
    expect(store.canRedo).toBe(false)
    store.redo()
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['a'])
  })

  it('undo and redo swap whole trees, clear the single selection and keep the multi-selection', async () => {
    place(node('a'), node('b'))
    store.toggleComponentSelection('a', true)
    store.toggleComponentSelection('b', true)
    store.selectComponent('a')
    store.undo()
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['a'])
    expect(store.selectedComponentId).toBeNull()
    expect(store.selectedComponentIds).toEqual(['a', 'b'])
    await nextTick()
    store.redo()
    expect(store.canvasComponents.map((n) => n.id)).toEqual(['a', 'b'])
  })

  it('undo keeps every live node object and sets only the members that differ, nested ones too', async () => {
    place(node('a', { left: '1px' }), node('box', {}, { children: [node('inner', { left: '2px' }), node('moved', { left: '3px' })] }))
    const raw = (id) => toRaw(store.findComponentById(store.canvasComponents, id))
    const ids = ['a', 'box', 'inner', 'moved']
    const objects = ids.map(raw)
    const { datas } = raw('moved').props
    const tree = toRaw(store.canvasComponents)
    store.updateComponentStyle('moved', { left: '40px' })
    store.undo()
    expect(raw('moved').style.left).toBe('3px')
    expect(ids.map(raw)).toEqual(objects)
    ids.forEach((id, at) => expect(raw(id)).toBe(objects[at]))
    expect(raw('moved').props.datas).toBe(datas)
    expect(toRaw(store.canvasComponents)).toBe(tree)
    await nextTick()
    store.redo()
    expect(raw('moved').style.left).toBe('40px')
    ids.forEach((id, at) => expect(raw(id)).toBe(objects[at]))
  })

  it('undo of an edit in datas gives the node its earlier datas and removes members the step added', async () => {
    place(node('a', {}, { props: { datas: { text: 'old' } } }))
    const before = JSON.parse(JSON.stringify(store.canvasComponents))
    const live = toRaw(store.findComponentById(store.canvasComponents, 'a'))
    store.updateComponentProps('a', { datas: { text: 'new' } }, before)
    live.targetSectionId = 'extra'
    store.undo()
    const shown = toRaw(store.findComponentById(store.canvasComponents, 'a'))
    expect(shown).toBe(live)
    expect(shown.props.datas.text).toBe('old')
    expect('targetSectionId' in shown).toBe(false)
    await nextTick()
    store.redo()
    expect(store.findComponentById(store.canvasComponents, 'a').props.datas.text).toBe('new')
    expect(store.findComponentById(store.canvasComponents, 'a').targetSectionId).toBe('extra')
  })

  it('walks back and forth through the steps with every node as it was, also after changes in place between them', async () => {
    place(node('a', { left: '1px' }), node('box', {}, { children: [node('inner', { left: '2px' })] }))
    store.updateComponentStyle('inner', { left: '20px' })
    store.updateComponentStyle('a', { left: '10px' })
    const state = () => JSON.stringify(store.canvasComponents)
    const steps = [state()]
    store.undo()
    steps.unshift(state())
    await nextTick()
    store.undo()
    steps.unshift(state())
    await nextTick()
    // Unrecorded changes of the shown nodes belong to no step.
    store.updateComponentRootProps('a', { name: 'shown only' }, { record: false })
    store.findComponentById(store.canvasComponents, 'inner').style.top = '7px'
    const leftAt = state()
    store.redo()
    expect(state()).toBe(steps[1])
    await nextTick()
    store.redo()
    expect(state()).toBe(steps[2])
    await nextTick()
    store.undo()
    await nextTick()
    store.undo()
    expect(state()).toBe(leftAt)
    expect(state()).not.toBe(steps[0])
  })

  it('records nothing while an undo is applied', async () => {
    place(node('a'), node('b'))
    store.undo()
    store.updateComponentStyle('a', { left: '3px' })
    await nextTick()
    expect(undoCount()).toBe(1)
  })

  it('an in-place edit recorded from a snapshot taken before it is undone', async () => {
    place(node('a', {}, { props: { datas: { text: 'old' } } }))
    const before = JSON.parse(JSON.stringify(store.canvasComponents))
    const datas = store.findComponentById(store.canvasComponents, 'a').props.datas
    datas.text = 'new'
    store.updateComponentProps('a', { datas }, before)
    store.undo()
    expect(store.findComponentById(store.canvasComponents, 'a').props.datas.text).toBe('old')
  })

  it('announces each record after 10 ms', () => {
    vi.useFakeTimers()
    const changed = vi.fn()
    document.addEventListener('design-store-changed', changed)
    place(node('a'))
    vi.advanceTimersByTime(9)
    expect(changed).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(changed.mock.calls[0][0].detail).toEqual({ action: 'recordHistory' })
    document.removeEventListener('design-store-changed', changed)
    vi.useRealTimers()
  })

  it('$reset empties everything but the multi-selection', () => {
    place(node('a'), node('b'))
    store.copyComponent('a')
    store.toggleComponentSelection('a', true)
    store.$reset()
    expect(store.canvasList).toEqual([])
    expect(store.currentMaxZIndex).toBe(0)
    expect(store.canUndo).toBe(false)
    expect(store.selectedComponentIds).toEqual(['a'])
    expect(store.pasteComponent()).toBeUndefined()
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
    place(node('outer', {}, { children: [] }))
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

  it('pastes onto the canvas that is current, again at the same offset from the original', () => {
    const first = store.createCanvas('a')
    place(node('n', { left: '100px', top: 'auto' }))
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

describe('arrangement', () => {
  const boxes = () => store.selectedComponents.map((n) => [n.style.left, n.style.top, n.style.width, n.style.height])

  function selectNodes(...styles) {
    styles.forEach((style, i) => store.addComponent(node(`n${i}`, style)))
    styles.forEach((_, i) => store.toggleComponentSelection(`n${i}`, true))
  }

  const REF = { left: '10px', top: '20px', width: '100px', height: '50px' }
  const OTHER = { left: '0px', top: '0px', width: '40px', height: '10px' }

  it.each([
    ['left', '10px', '0px'],
    ['right', '70px', '0px'],
    ['centerX', '40px', '0px'],
    ['top', '0px', '20px'],
    ['bottom', '0px', '60px'],
    ['centerY', '0px', '40px'],
    ['diagonal', '0px', '0px']
  ])('aligns %s to the first selected', (mode, left, top) => {
    selectNodes(REF, OTHER)
    store.alignSelectedComponents(mode)
    expect(boxes()[1].slice(0, 2)).toEqual([left, top])
  })

  it('reads a percentage width as its number for align and same size', () => {
    selectNodes({ left: '10px', width: '100%', height: '30%' }, { width: '40px' })
    store.alignSelectedComponents('right')
    store.resizeSelectedComponents('both')
    expect(boxes()[1]).toEqual(['70px', undefined, '100px', '30px'])
  })

  it.each([
    ['width', ['100px', '10px']],
    ['height', ['40px', '50px']],
    ['both', ['100px', '50px']]
  ])('gives the same %s', (mode, size) => {
    selectNodes(REF, OTHER)
    store.resizeSelectedComponents(mode)
    expect(boxes()[1].slice(2)).toEqual(size)
  })

  it.each([
    ['left', ['0px', '0px']],
    ['right', ['560px', '0px']],
    ['centerX', ['280px', '0px']],
    ['top', ['0px', '0px']],
    ['bottom', ['0px', '390px']],
    ['centerY', ['0px', '195px']]
  ])('aligns %s to the canvas', (mode, position) => {
    store.addComponent(node('n', OTHER))
    store.selectComponent('n')
    store.alignToCanvas(mode)
    expect(store.selectedComponent.style).toMatchObject({ left: position[0], top: position[1] })
  })

  it.each([
    ['width', ['600px', '10px']],
    ['height', ['40px', '400px']],
    ['both', ['600px', '400px']]
  ])('sizes %s to the canvas', (mode, size) => {
    store.addComponent(node('n', OTHER))
    store.selectComponent('n')
    store.resizeToCanvas(mode)
    expect([store.selectedComponent.style.width, store.selectedComponent.style.height]).toEqual(size)
  })

  it('sizing to the canvas with the canvas itself selected is no edit', () => {
    store.addComponent(node('n', OTHER))
    store.selectComponent('canvas')
    projectSaveLoadService.hasUnsavedChanges = false
    store.resizeToCanvas('both')
    expect(projectSaveLoadService.getHasUnsavedChanges()).toBe(false)
    expect(undoCount()).toBe(1)
  })

  it.each([
    ['horizontal', [{ left: '0px', width: '100px' }, { left: '50px', width: '20px' }, { left: '300px', width: '100px' }], 'left', ['0px', '190px', '300px']],
    ['vertical', [{ top: '0px', height: '10px' }, { top: '300px', height: '10px' }, { top: '7px', height: '5px' }], 'top', ['0px', '300px', '152.5px']],
    ['horizontal', [{ left: '0px', width: '100px' }, { left: '100%', width: '100px' }, { left: '200px', width: '100px' }], 'left', ['0px', '100px', '200px']]
  ])('distributes %s by centres', (direction, styles, key, expected) => {
    selectNodes(...styles)
    store.distributeSelectedComponents(direction)
    expect(store.selectedComponents.map((n) => n.style[key])).toEqual(expected)
  })

  it('distributes nothing with two selected and records nothing', () => {
    selectNodes(REF, OTHER)
    store.distributeSelectedComponents('horizontal')
    expect(console.warn).toHaveBeenCalledWith('[DesignStore] 均分需要至少3个组件，当前选中: 2')
    expect(undoCount()).toBe(2)
  })

  it('takes a whole align back in one undo', async () => {
    selectNodes(REF, OTHER, OTHER, OTHER)
    await nextTick()
    store.alignSelectedComponents('left')
    store.undo()
    expect(boxes().map((b) => b[0])).toEqual(['10px', '0px', '0px', '0px'])
    await nextTick()
    expect(undoCount()).toBe(4)
  })
})
