// The editor's single source of truth: the project's windows (canvases), their
// component trees, selection and edit history. Every operation is a store
// action, and live debug reacts to the edit operations by their names.
import { defineStore } from 'pinia'
import { ref, computed, nextTick, toRaw } from 'vue'
import { v4 as uuidv4 } from 'uuid'
import { getComponentConfig } from '@/config/propertySchema'
import { openProject } from '@/services/project/openProject'
import { deepClone } from '@/utils/deepClone'
import { parsePx, px } from '@/utils/length'
import { findIn, findParentIn, maxZIndexOf, nameAfterText, nameSubtreeAfterText, newNodeId, removeFrom, renumberSubtree, shortId, zIndexOf } from './designTree'
import { useArrangement } from './designArrange'
import { useDesignHistory } from './designHistory'
import { useDesignSelection } from './designSelection'

export { MAX_HISTORY_LENGTH } from './designHistory'
export const DEFAULT_CANVAS_SIZE = Object.freeze({ width: 600, height: 400 })

const DEFAULT_CANVAS_STYLE = {
  backgroundColor: '#ffffff',
  backgroundImage: '',
  backgroundRepeat: 'no-repeat',
  backgroundSize: 'auto',
  backgroundPosition: 'center center',
  opacity: 100,
  borderWidth: 1,
  borderStyle: 'solid',
  borderColor: '#cccccc',
  borderRadius: 4
}

export function canvasFileName(name) {
  return name.replace(/\s+/g, '_').toLowerCase().replace(/[^a-z0-9_]/g, '')
}

function dispatch(name, detail) {
  document.dispatchEvent(new CustomEvent(name, { detail }))
}

export const useDesignStore = defineStore('design', () => {
  const canvasList = ref([])
  const currentCanvasId = ref('')
  const selectedComponentId = ref(null)
  const selectedComponentIds = ref([])
  const isMultiSelectMode = ref(false)
  const currentMaxZIndex = ref(0)
  const gridSize = ref(5)
  const isDraggingComponent = ref(false)

  let clipboard = null

  const currentCanvas = computed(() => canvasList.value.find((c) => c.id === currentCanvasId.value))
  const canvasComponents = computed({
    get: () => currentCanvas.value?.components ?? [],
    set: (components) => {
      if (currentCanvas.value) currentCanvas.value.components = components
    }
  })
  const canvasSize = computed({
    get: () => currentCanvas.value?.canvasSize ?? { ...DEFAULT_CANVAS_SIZE },
    set: (size) => {
      if (currentCanvas.value) currentCanvas.value.canvasSize = size
    }
  })
  const getAllCanvasInfo = computed(() => canvasList.value.map(({ id, name }) => ({ id, name })))
  const selectedComponent = computed(() => findIn(canvasComponents.value, selectedComponentId.value))
  const allComponentsFlatList = computed(() => {
    const flat = []
    const visit = (nodes, depth) => {
      for (const node of nodes) {
        flat.push({ id: node.id, name: node.name, type: node.type, depth, visible: node.visible !== false })
        if (node.children?.length) visit(node.children, depth + 1)
      }
    }
    visit(canvasComponents.value, 0)
    return flat
  })
  const selectedComponents = computed(() =>
    selectedComponentIds.value.map((id) => findIn(canvasComponents.value, id)).filter(Boolean)
  )
  const hasMultipleSelected = computed(() => selectedComponentIds.value.length > 1)

  const { canUndo, canRedo, clearHistory, recordHistory, endFieldEdit, undo, redo } = useDesignHistory(canvasComponents, selectedComponentId)

  function assignStyle(node, style) {
    const previousZ = node.style?.zIndex
    node.style ??= {}
    Object.assign(node.style, style)
    if (style && 'zIndex' in style) {
      const z = zIndexOf(style.zIndex)
      if (z !== zIndexOf(previousZ) && z > currentMaxZIndex.value) currentMaxZIndex.value = z
    }
  }

  function makeCurrent(id) {
    currentCanvasId.value = id
    selectedComponentId.value = null
    clearHistory()
  }

  function appendCanvas(name) {
    const canvas = {
      id: `canvas-${shortId()}`,
      name,
      fileName: canvasFileName(name),
      components: [],
      canvasSize: { ...DEFAULT_CANVAS_SIZE },
      canvasStyle: { ...DEFAULT_CANVAS_STYLE }
    }
    canvasList.value.push(canvas)
    if (canvasList.value.length === 1) currentCanvasId.value = canvas.id
    return canvas.id
  }

  // ---- canvases

  function createCanvas(name = '新建窗口') {
    const id = appendCanvas(name)
    openProject.editedOutsideHistory()
    return id
  }

  function removeCanvas(id) {
    const at = canvasList.value.findIndex((c) => c.id === id)
    if (at === -1) return
    canvasList.value.splice(at, 1)
    if (currentCanvasId.value === id) {
      const list = canvasList.value
      if (list.length === 0) makeCurrent(appendCanvas('新建窗口'))
      else makeCurrent(list[Math.min(at, list.length - 1)].id)
    }
    openProject.editedOutsideHistory()
  }

  function renameCanvas(id, name) {
    const canvas = canvasList.value.find((c) => c.id === id)
    if (!canvas) return
    canvas.name = name
    openProject.editedOutsideHistory()
  }

  function switchCanvas(id) {
    if (!canvasList.value.some((c) => c.id === id)) return
    makeCurrent(id)
  }

  // Gives an empty project its first window; a starting project is not an edit.
  function initializeDesigner(name = '主窗口') {
    if (canvasList.value.length === 0) currentCanvasId.value = appendCanvas(name)
  }

  function updateCanvasSize({ width, height }) {
    if (!currentCanvas.value) return
    currentCanvas.value.canvasSize = { width, height }
    openProject.editedOutsideHistory()
  }

  function updateCanvasStyle(style) {
    if (!currentCanvas.value) return
    currentCanvas.value.canvasStyle ??= {}
    Object.assign(currentCanvas.value.canvasStyle, style)
    openProject.editedOutsideHistory()
  }

  // ---- tree queries

  function findComponentById(list, id) {
    return findIn(list, id)
  }

  function findParentComponent(list, id) {
    return findParentIn(list, id)
  }

  function isComponentLocked(id) {
    return findIn(canvasComponents.value, id)?.locked ?? false
  }

  // ---- tree edits

  function addComponent(node, parentId = null) {
    recordHistory()
    const z = currentMaxZIndex.value + 1
    const rows = getComponentConfig(node.type)
    const { props, style, ...rest } = node
    const added = deepClone(rest)
    added.id = node.id || newNodeId(node.type)
    added.visible = node.visible !== false
    added.props = { ...props }
    added.style = { ...style, zIndex: z }

    if (added.props.datas && typeof added.props.datas === 'object') added.props.datas.id = added.id
    else added.props.datas = { id: added.id }
    nameAfterText(added)

    if (added.type === 'ov-title-bar') Object.assign(added.style, { left: 0, top: 0, width: '100%' })

    const targets = { style: added.style, props: added.props, root: added }
    for (const r of rows) {
      const target = targets[r.category]
      if (!target || !('defaultValue' in r) || Object.hasOwn(target, r.key)) continue
      target[r.key] = deepClone(r.defaultValue)
    }

    if (canvasList.value.length === 0) initializeDesigner()

    // only a missing or empty size is filled in: 0 is a size
    const unsized = (value) => value === undefined || value === null || value === ''
    if (unsized(added.style.width)) added.style.width = '100px'
    if (unsized(added.style.height)) added.style.height = '32px'
    if (added.type === 'span' && !added.style.color) added.style.color = '#606266'

    if (rows.some((r) => r.key === 'children' && r.hasOptions)) {
      if (!Array.isArray(added.children)) added.children = []
      const optionType = { 'el-radio-group': 'el-radio', 'el-checkbox-group': 'el-checkbox' }[added.type]
      if (optionType && added.children.length === 0) {
        added.children.push({
          id: newNodeId(optionType),
          type: optionType,
          props: { label: '选项1', textContent: '选项1' },
          style: {}
        })
      }
    }

    let parent = null
    if (parentId && parentId !== 'canvas') {
      parent = findIn(canvasComponents.value, parentId)
      if (!parent) console.warn(`[Store AddComponent] 父组件 ${parentId} 未找到，将组件添加到顶层`)
    }
    if (parent) (parent.children ??= []).push(added)
    else canvasComponents.value.push(added)

    const addedZ = zIndexOf(added.style.zIndex)
    if (addedZ > currentMaxZIndex.value) currentMaxZIndex.value = addedZ
    return added.id
  }

  // Nothing to delete (the window itself selected, a node already gone)
  // records no step and keeps the selection.
  function deleteComponent(id) {
    if (!id || !findIn(canvasComponents.value, id)) return
    recordHistory()
    const removed = removeFrom(canvasComponents.value, id)
    if (selectedComponentId.value === id) selectedComponentId.value = null
    console.log(`[Store] Component ${id} deleted:`, removed)
  }

  // A gesture (resize, group move) records its one step at its start and
  // writes its moves with `record` false, so one undo takes back the gesture;
  // the moves still leave the project unsaved, also for a save under way.
  function recordEdit(record, field = null) {
    if (record) recordHistory(undefined, { field })
    else openProject.edited()
  }

  function updateComponentStyle(id, style, { record = true, field = null } = {}) {
    recordEdit(record, field)
    const node = findIn(canvasComponents.value, id)
    if (!node) {
      console.warn(`[Store] 找不到要更新的组件: ${id}`)
      return
    }
    assignStyle(node, style)
  }

  function updateComponentProps(id, props, before, { field = null } = {}) {
    recordHistory(before, { field })
    const node = findIn(canvasComponents.value, id)
    if (!node) return
    node.props ??= {}
    Object.assign(node.props, props)
  }

  function updateComponentRootProps(id, { name, visible, locked } = {}, { field = null } = {}) {
    recordHistory(undefined, { field })
    const node = findIn(canvasComponents.value, id)
    if (!node) return
    if (name !== undefined) node.name = name
    if (visible !== undefined) node.visible = visible
    if (locked !== undefined) node.locked = locked
  }

  function moveComponent(id, parentId, style, sectionId, { record = true } = {}) {
    recordEdit(record)
    const list = canvasComponents.value
    const node = findIn(list, id)
    if (!node) {
      console.warn(`[Store] 找不到要移动的组件: ${id}`)
      return
    }
    const currentParent = findParentIn(list, id)
    if ((!currentParent && parentId == null) || (currentParent && currentParent.id === parentId)) {
      if (style) assignStyle(node, style)
      console.log(`[Store] 组件 ${id} 在同一父级内移动，仅更新样式`)
      return
    }
    removeFrom(list, id)
    if (style && node.style) Object.assign(node.style, style)
    if (sectionId) node.targetSectionId = sectionId
    else delete node.targetSectionId
    let parent = null
    if (parentId) {
      parent = findIn(list, parentId)
      if (!parent) console.log(`[Store] 未找到父组件 ${parentId}，组件 ${id} 已移动到根级`)
    }
    if (parent) (parent.children ??= []).push(node)
    else list.push(node)
  }

  function refreshComponent(id) {
    const node = findIn(canvasComponents.value, id)
    if (!node) {
      console.warn(`[Design Store] 找不到要刷新的组件: ${id}`)
      return
    }
    const { _isDatabaseComponent, _databaseId } = node.props ?? {}
    if (_isDatabaseComponent && _databaseId) {
      const refreshKey = String(Date.now())
      node.props._refreshKey = refreshKey
      dispatch('component-force-reload', { componentId: id, databaseId: _databaseId, refreshKey })
    }
    const wasVisible = node.visible !== false
    node.visible = false
    nextTick(() => {
      node.visible = wasVisible
    })
  }

  function toggleComponentLock(id) {
    recordHistory()
    const node = findIn(canvasComponents.value, id)
    if (!node) return
    node.locked = !node.locked
    if (node.locked && selectedComponentId.value === id) selectedComponentId.value = null
  }

  function addOptionToGroup(groupId, type) {
    const group = findIn(canvasComponents.value, groupId)
    if (!group) return
    recordHistory()
    group.children ??= []
    const label = `选项${group.children.length + 1}`
    group.children.push({ id: uuidv4(), type, props: { label, textContent: label }, style: {} })
  }

  function removeOptionFromGroup(groupId, optionId) {
    const group = findIn(canvasComponents.value, groupId)
    if (!group?.children) return
    recordHistory()
    const at = group.children.findIndex((child) => child.id === optionId)
    if (at !== -1) group.children.splice(at, 1)
  }

  function updateOptionInGroup(groupId, optionId, props) {
    const group = findIn(canvasComponents.value, groupId)
    if (!group?.children) return
    recordHistory()
    const option = group.children.find((child) => child.id === optionId)
    if (option) option.props = { ...option.props, ...props }
  }

  // ---- selection and state

  const { isNodeSelected, selectComponent, clearMultiSelection, toggleComponentSelection, selectAllComponents } = useDesignSelection({
    canvasComponents, selectedComponentId, selectedComponentIds, isMultiSelectMode
  })

  function setDraggingState(flag) {
    isDraggingComponent.value = flag
  }

  // Opened files carry their own z-indices; new nodes must go above them.
  // Over the raw tree: an opened project's every node read through its proxy
  // would cost the open several times as long.
  function recomputeMaxZIndex() {
    currentMaxZIndex.value = maxZIndexOf(toRaw(canvasList.value))
  }

  function $reset() {
    canvasList.value = []
    currentCanvasId.value = ''
    selectedComponentId.value = null
    clearHistory()
    currentMaxZIndex.value = 0
    clipboard = null
    isDraggingComponent.value = false
  }

  // ---- clipboard

  function copyComponent(id) {
    if (!id) return
    const node = findIn(canvasComponents.value, id)
    if (!node) {
      console.warn(`[Store] 找不到要复制的组件: ${id}`)
      return
    }
    clipboard = deepClone(node)
    console.log(`[Store] 组件 ${id} 已复制到剪贴板`)
  }

  function pasteComponent(dx = 20, dy = 20) {
    if (!clipboard) {
      console.warn('[Store] 剪贴板为空，无法粘贴')
      return undefined
    }
    recordHistory()
    const copy = deepClone(clipboard)
    renumberSubtree(copy)
    nameSubtreeAfterText(copy)
    delete copy.targetSectionId
    if (copy.style) {
      copy.style.left = px(parsePx(copy.style.left) + dx)
      copy.style.top = px(parsePx(copy.style.top) + dy)
      copy.style.zIndex = currentMaxZIndex.value + 1
      currentMaxZIndex.value += 1
    }
    canvasComponents.value.push(copy)
    selectComponent(copy.id)
    console.log(`[Store] 组件已粘贴，新 ID: ${copy.id}`)
    return copy.id
  }

  // ---- arrangement

  const { alignSelectedComponents, alignToCanvas, resizeSelectedComponents, resizeToCanvas, distributeSelectedComponents } = useArrangement({
    canvasComponents, canvasSize, selectedComponentId, selectedComponentIds, selectedComponents, hasMultipleSelected, recordHistory, assignStyle
  })

  return {
    canvasList,
    currentCanvasId,
    selectedComponentId,
    selectedComponentIds,
    isMultiSelectMode,
    currentMaxZIndex,
    gridSize,
    isDraggingComponent,

    currentCanvas,
    canvasComponents,
    canvasSize,
    getAllCanvasInfo,
    selectedComponent,
    allComponentsFlatList,
    canUndo,
    canRedo,
    selectedComponents,
    hasMultipleSelected,

    createCanvas,
    removeCanvas,
    renameCanvas,
    switchCanvas,
    initializeDesigner,
    updateCanvasSize,
    updateCanvasStyle,
    findComponentById,
    findParentComponent,
    isComponentLocked,
    recordHistory,
    endFieldEdit,
    addComponent,
    deleteComponent,
    updateComponentStyle,
    updateComponentProps,
    updateComponentRootProps,
    moveComponent,
    refreshComponent,
    toggleComponentLock,
    addOptionToGroup,
    removeOptionFromGroup,
    updateOptionInGroup,
    isNodeSelected,
    selectComponent,
    toggleComponentSelection,
    clearMultiSelection,
    selectAllComponents,
    setDraggingState,
    recomputeMaxZIndex,
    $reset,
    undo,
    redo,
    copyComponent,
    pasteComponent,
    alignSelectedComponents,
    alignToCanvas,
    resizeSelectedComponents,
    resizeToCanvas,
    distributeSelectedComponents
  }
})
