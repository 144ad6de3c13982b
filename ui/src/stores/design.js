// The editor's single source of truth: the project's windows (canvases), their
// component trees, selection and edit history. Every operation is a store
// action, and live debug reacts to the edit operations by their names.
import { defineStore } from 'pinia'
import { ref, computed, nextTick, toRaw } from 'vue'
import { v4 as uuidv4 } from 'uuid'
import { getComponentConfig } from '@/config/propertySchema'
import { projectSaveLoadService } from '@/services/projectSaveLoadService'
import { deepClone } from '@/utils/deepClone'
import { parsePx, parseIntLength, px } from '@/utils/length'

export const MAX_HISTORY_LENGTH = 50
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

const shortId = () => uuidv4().slice(0, 8)
const newNodeId = (type) => `${type}-${shortId()}`
// A file's z-index may be any JSON value; what does not read as a number counts as 0.
const zIndexOf = (value) => parseIntLength(value, 0)

export function canvasFileName(name) {
  return name.replace(/\s+/g, '_').toLowerCase().replace(/[^a-z0-9_]/g, '')
}

function dispatch(name, detail) {
  document.dispatchEvent(new CustomEvent(name, { detail }))
}

function findIn(list, id) {
  for (const node of list) {
    if (node.id === id) return node
    if (node.children?.length) {
      const found = findIn(node.children, id)
      if (found) return found
    }
  }
  return null
}

function findParentIn(list, id) {
  for (const node of list) {
    if (!node.children?.length) continue
    if (node.children.some((child) => child.id === id)) return node
    const found = findParentIn(node.children, id)
    if (found) return found
  }
  return null
}

function removeFrom(list, id) {
  const at = list.findIndex((node) => node.id === id)
  if (at !== -1) {
    list.splice(at, 1)
    return true
  }
  return list.some((node) => node.children?.length && removeFrom(node.children, id))
}

function maxZIndexOf(canvasList) {
  let max = 0
  const visit = (nodes) => {
    for (const node of nodes ?? []) {
      const z = zIndexOf(node.style?.zIndex)
      if (z > max) max = z
      visit(node.children)
    }
  }
  for (const canvas of canvasList) visit(canvas.components)
  return max
}

// A pasted subtree gets fresh ids; sections named after a container's id
// ("<id>" or "<id>-<tab>") follow the container to its new id.
function renumberSubtree(node, parentIds = null) {
  const oldId = node.id
  node.id = newNodeId(node.type)
  if (node.props?.datas && typeof node.props.datas === 'object') node.props.datas.id = node.id
  if (parentIds && typeof node.targetSectionId === 'string') {
    const { from, to } = parentIds
    if (node.targetSectionId === from) node.targetSectionId = to
    else if (node.targetSectionId.startsWith(`${from}-`)) node.targetSectionId = to + node.targetSectionId.slice(from.length)
  }
  for (const child of node.children ?? []) renumberSubtree(child, { from: oldId, to: node.id })
}

// Arrangement rules: the layout of a node from a reference box and its own box.
const box = (node) => ({
  left: parseIntLength(node.style?.left, 0),
  top: parseIntLength(node.style?.top, 0),
  width: parseIntLength(node.style?.width, 100),
  height: parseIntLength(node.style?.height, 32)
})

const ALIGN = {
  left: (base) => ({ left: base.left }),
  right: (base, own) => ({ left: base.left + base.width - own.width }),
  top: (base) => ({ top: base.top }),
  bottom: (base, own) => ({ top: base.top + base.height - own.height }),
  centerX: (base, own) => ({ left: base.left + (base.width - own.width) / 2 }),
  centerY: (base, own) => ({ top: base.top + (base.height - own.height) / 2 })
}

const SAME_SIZE = {
  width: (base) => ({ width: base.width }),
  height: (base) => ({ height: base.height }),
  both: (base) => ({ width: base.width, height: base.height })
}

const toPxStyle = (numbers) => Object.fromEntries(Object.entries(numbers).map(([k, v]) => [k, px(v)]))

// A snapshot leaves the stack when it is applied, so its nodes can be taken
// over as they are; nodes equal to the live ones keep their objects, so an
// undo on a large window redraws only the nodes it changes.
function keepUnchangedNodes(live, snapshot) {
  const byId = new Map(toRaw(live).map((node) => [node.id, toRaw(node)]))
  return snapshot.map((node) => {
    const old = byId.get(node.id)
    if (!old) return node
    if (JSON.stringify(old) === JSON.stringify(node)) return old
    if (Array.isArray(node.children) && Array.isArray(old.children)) node.children = keepUnchangedNodes(old.children, node.children)
    return node
  })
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

  let undoStack = []
  let redoStack = []
  let applyingHistory = false
  // The property field whose typing made the last undo step, if it still has the focus.
  let fieldInEdit = null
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
  // The stacks hold plain snapshots; their depths are mirrored for the getters.
  const undoDepth = ref(0)
  const redoDepth = ref(0)
  const canUndo = computed(() => undoDepth.value > 0)
  const canRedo = computed(() => redoDepth.value > 0)
  const selectedComponents = computed(() =>
    selectedComponentIds.value.map((id) => findIn(canvasComponents.value, id)).filter(Boolean)
  )
  const hasMultipleSelected = computed(() => selectedComponentIds.value.length > 1)

  function touchHistory() {
    undoDepth.value = undoStack.length
    redoDepth.value = redoStack.length
  }

  function clearHistory() {
    undoStack = []
    redoStack = []
    fieldInEdit = null
    touchHistory()
  }

  // `before` is a snapshot the caller took before changing the tree in place
  // (the property editors change `datas` directly); without it the state
  // right now is the state before the edit. An edit that names the `field`
  // of the last step belongs to that step: typing in one field is one step
  // until the field lets go (`endFieldEdit`) or anything else is recorded.
  function recordHistory(before, { field = null } = {}) {
    if (applyingHistory) return
    if (!field || field !== fieldInEdit) {
      undoStack.push(before ? deepClone(before) : deepClone(canvasComponents.value))
      if (undoStack.length > MAX_HISTORY_LENGTH) undoStack.shift()
      redoStack = []
    }
    fieldInEdit = field
    touchHistory()
    console.log('[Store] 记录历史状态，标记项目为未保存')
    projectSaveLoadService.markAsUnsaved()
    setTimeout(() => dispatch('design-store-changed', { action: 'recordHistory' }), 10)
  }

  function endFieldEdit() {
    fieldInEdit = null
  }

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
    projectSaveLoadService.markAsUnsaved()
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
    projectSaveLoadService.markAsUnsaved()
  }

  function renameCanvas(id, name) {
    const canvas = canvasList.value.find((c) => c.id === id)
    if (!canvas) return
    canvas.name = name
    projectSaveLoadService.markAsUnsaved()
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
    projectSaveLoadService.markAsUnsaved()
  }

  function updateCanvasStyle(style) {
    if (!currentCanvas.value) return
    currentCanvas.value.canvasStyle ??= {}
    Object.assign(currentCanvas.value.canvasStyle, style)
    projectSaveLoadService.markAsUnsaved()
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

    if (added.type === 'ov-title-bar') Object.assign(added.style, { left: 0, top: 0, width: '100%' })

    const targets = { style: added.style, props: added.props, root: added }
    for (const r of rows) {
      const target = targets[r.category]
      if (!target || !('defaultValue' in r) || Object.hasOwn(target, r.key)) continue
      target[r.key] = deepClone(r.defaultValue)
    }

    if (canvasList.value.length === 0) initializeDesigner()

    if (!added.style.width) added.style.width = '100px'
    if (!added.style.height) added.style.height = '32px'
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

  function deleteComponent(id) {
    if (!id) return
    recordHistory()
    const removed = removeFrom(canvasComponents.value, id)
    if (selectedComponentId.value === id) selectedComponentId.value = null
    console.log(`[Store] Component ${id} deleted:`, removed)
  }

  // A gesture (resize, group move) records its one step at its start and
  // writes its moves with `record` false, so one undo takes back the gesture.
  function updateComponentStyle(id, style, { record = true, field = null } = {}) {
    if (record) recordHistory(undefined, { field })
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

  // A name the editor gives on its own (`record` false) belongs to the edit that made the node.
  function updateComponentRootProps(id, { name, visible, locked } = {}, { record = true, field = null } = {}) {
    if (record) recordHistory(undefined, { field })
    const node = findIn(canvasComponents.value, id)
    if (!node) return
    if (name !== undefined) node.name = name
    if (visible !== undefined) node.visible = visible
    if (locked !== undefined) node.locked = locked
  }

  function moveComponent(id, parentId, style, sectionId, { record = true } = {}) {
    if (record) recordHistory()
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

  function selectComponent(id) {
    selectedComponentId.value = id
    nextTick(() => dispatch('component-selected', { id }))
  }

  function clearMultiSelection() {
    isMultiSelectMode.value = false
    selectedComponentIds.value = []
  }

  function toggleComponentSelection(id, ctrlKey = false) {
    if (!ctrlKey) {
      clearMultiSelection()
      selectedComponentId.value = id
    } else {
      // Ctrl adds to the selection there is: a single selected node is its first member.
      const single = selectedComponentId.value
      if (!isMultiSelectMode.value && single && single !== 'canvas' && single !== id && findIn(canvasComponents.value, single)) {
        selectedComponentIds.value = [single]
      }
      isMultiSelectMode.value = true
      const ids = selectedComponentIds.value
      const at = ids.indexOf(id)
      if (at !== -1) {
        ids.splice(at, 1)
        if (ids.length <= 1) {
          isMultiSelectMode.value = false
          selectedComponentId.value = ids[0] ?? null
          selectedComponentIds.value = []
        }
      } else {
        ids.push(id)
        selectedComponentId.value = null
      }
    }
    console.log('[DesignStore] 切换组件选择:', {
      id,
      ctrlKey,
      isMultiSelectMode: isMultiSelectMode.value,
      selectedComponentIds: [...selectedComponentIds.value],
      selectedComponentId: selectedComponentId.value
    })
  }

  function selectAllComponents() {
    const ids = canvasComponents.value.map((node) => node.id)
    if (ids.length >= 2) {
      selectedComponentIds.value = ids
      isMultiSelectMode.value = true
      selectedComponentId.value = null
    } else if (ids.length === 1) {
      selectedComponentId.value = ids[0]
    }
  }

  function setDraggingState(flag) {
    isDraggingComponent.value = flag
  }

  // Opened files carry their own z-indices; new nodes must go above them.
  function recomputeMaxZIndex() {
    currentMaxZIndex.value = maxZIndexOf(canvasList.value)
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

  // ---- history

  function applySnapshot(snapshot) {
    canvasComponents.value = keepUnchangedNodes(canvasComponents.value, snapshot)
    selectedComponentId.value = null
    touchHistory()
    nextTick(() => {
      applyingHistory = false
    })
  }

  function undo() {
    if (undoStack.length === 0) return
    fieldInEdit = null
    applyingHistory = true
    redoStack.push(deepClone(canvasComponents.value))
    applySnapshot(undoStack.pop())
  }

  function redo() {
    if (redoStack.length === 0) return
    fieldInEdit = null
    applyingHistory = true
    undoStack.push(deepClone(canvasComponents.value))
    applySnapshot(redoStack.pop())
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

  // Gives every node but the reference the layout that `rule` computes from
  // the reference box and the node's own box.
  function arrangeAgainstFirst(rules, mode) {
    if (!hasMultipleSelected.value) return false
    recordHistory()
    const nodes = selectedComponents.value
    if (nodes.length < 2) return false
    const rule = rules[mode]
    const reference = box(nodes[0])
    if (rule) for (const node of nodes.slice(1)) assignStyle(node, toPxStyle(rule(reference, box(node))))
    return true
  }

  // The same rules with the canvas as the reference box.
  function arrangeAgainstCanvas(rules, mode) {
    if (!selectedComponentId.value) return false
    recordHistory()
    const node = findIn(canvasComponents.value, selectedComponentId.value)
    if (!node) return false
    const { width, height } = canvasSize.value
    const rule = rules[mode]
    if (rule) assignStyle(node, toPxStyle(rule({ left: 0, top: 0, width, height }, box(node))))
    return true
  }

  function alignSelectedComponents(mode) {
    if (arrangeAgainstFirst(ALIGN, mode)) console.log(`[DesignStore] 对齐组件 - ${mode}:`, [...selectedComponentIds.value])
  }

  function alignToCanvas(mode) {
    if (arrangeAgainstCanvas(ALIGN, mode)) console.log(`[DesignStore] 组件相对画布对齐 - ${mode}:`, selectedComponentId.value)
  }

  function resizeSelectedComponents(mode) {
    if (arrangeAgainstFirst(SAME_SIZE, mode)) console.log(`[DesignStore] 调整组件尺寸 - ${mode}:`, [...selectedComponentIds.value])
  }

  // Unlike align, sizing a selection that is not a node (the canvas itself)
  // is no edit at all: no undo step, no unsaved mark.
  function resizeToCanvas(mode) {
    if (!findIn(canvasComponents.value, selectedComponentId.value)) return
    if (arrangeAgainstCanvas(SAME_SIZE, mode)) console.log(`[DesignStore] 组件相对画布尺寸调整 - ${mode}:`, selectedComponentId.value)
  }

  function distributeSelectedComponents(direction) {
    const count = selectedComponentIds.value.length
    if (count < 3) {
      console.warn(`[DesignStore] 均分需要至少3个组件，当前选中: ${count}`)
      return
    }
    recordHistory()
    const nodes = selectedComponents.value
    if (nodes.length < 3) return
    const horizontal = direction === 'horizontal'
    const [pos, size] = horizontal ? ['left', 'width'] : ['top', 'height']
    const centre = (node) => parsePx(node.style?.[pos]) + parsePx(node.style?.[size]) / 2
    const sorted = [...nodes].sort((a, b) => centre(a) - centre(b))
    const first = centre(sorted[0])
    const step = (centre(sorted[sorted.length - 1]) - first) / (sorted.length - 1)
    for (let i = 1; i < sorted.length - 1; i++) {
      const node = sorted[i]
      assignStyle(node, { [pos]: px(first + step * i - parsePx(node.style?.[size]) / 2) })
    }
    const label = horizontal ? '水平' : '垂直'
    console.log(`[DesignStore] ${label}均分完成，组件数量: ${sorted.length}，按中心点均分`)
  }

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
