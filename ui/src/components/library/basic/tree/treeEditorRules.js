// Rules of the tree's property editor, apart from the form so they can be
// checked without a window.
import { firstUnused } from '../../shared/optionList.js'

export const COLOURS = { backgroundColor: '#ffffff', textColor: '#374151', hoverColor: '#f1f5f9', selectedColor: '#e0f2fe', borderColor: '#e1e5e9' }

export const EDITOR_DEFAULTS = {
  showCheckbox: true,
  showIcon: false,
  showBadge: true,
  defaultExpandAll: false,
  expandOnClickNode: true,
  checkOnClickNode: false,
  checkStrictly: false,
  disabled: false,
  showBorder: true
}
export const EDITOR_NONEMPTY = { nodeKey: 'id', iconWidth: 16, iconHeight: 16, indent: 20, ...COLOURS, borderRadius: '12px', height: '100%' }

const childrenOf = (node) => (Array.isArray(node?.children) ? node.children : [])

// Every node with its level (from 1), depth first, parents before children.
export function flatten(list, level = 1, lines = []) {
  for (const node of list) {
    lines.push({ node, level })
    flatten(childrenOf(node), level + 1, lines)
  }
  return lines
}

export const countNodes = (list) => flatten(Array.isArray(list) ? list : []).length

export const levelText = (level) => `${'—'.repeat(level - 1)}${level}`

// "node-" and the first number no node of the copy uses.
export const newNodeId = (list) => firstUnused(flatten(list).map(({ node }) => node.id), (n) => `node-${n}`)

// Takes out the very node given, wherever it sits; ids may repeat.
export function removeNode(list, target) {
  const index = list.indexOf(target)
  if (index >= 0) {
    list.splice(index, 1)
    return true
  }
  return list.some((node) => removeNode(childrenOf(node), target))
}

export const sampleTree = () => [
  {
    id: '1', label: '根目录', icon: '',
    children: [
      { id: '1-1', label: '文档', icon: '', children: [
        { id: '1-1-1', label: '用户手册.pdf', icon: '', badge: 'PDF' },
        { id: '1-1-2', label: '快速入门.md', icon: '', badge: 'MD' }
      ] },
      { id: '1-2', label: '图片', icon: '', children: [{ id: '1-2-1', label: 'logo.png', icon: '', badge: 'PNG' }] }
    ]
  },
  { id: '2', label: '回收站', icon: '', badge: 'Empty' }
]

export const coloursCustomised = (datas) => Object.entries(COLOURS).some(([key, value]) => datas[key] !== value)
export const heightCustomised = (datas) => datas.height !== '100%' || Boolean(datas.maxHeight)
