// Arrangement rules: the layout of a node from a reference box and its own box.
import { parseIntLength, parsePx, px } from '@/utils/length'
import { findIn } from './designTree'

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

// The store's arrangement actions, over its selection and its window.
export function useArrangement({ canvasComponents, canvasSize, selectedComponentId, selectedComponentIds, selectedComponents, hasMultipleSelected, recordHistory, assignStyle }) {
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

  return { alignSelectedComponents, alignToCanvas, resizeSelectedComponents, resizeToCanvas, distributeSelectedComponents }
}
