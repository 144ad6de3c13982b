// The rows of the layer tree: the window first, then the component tree.
import { nodeLabel } from '@/utils/nodeLabel.js'

const FIXED_KINDS = { messagebox: '信息框', notification: '通知', loading: '加载器', dialog: '对话框' }

export function kindOf(type, registry) {
  const entry = registry.get(type)
  if (entry?.text) return entry.text
  if (type.startsWith('ov-')) {
    const bare = type.slice(3)
    return bare.charAt(0).toUpperCase() + bare.slice(1)
  }
  return FIXED_KINDS[type] ?? type
}

export function iconOf(type, registry) {
  if (type === 'canvas') return 'Monitor'
  const entry = registry.get(type)
  if (entry) return entry.icon || 'Document'
  if (type.startsWith('ov-')) return `/assets/basic/${type.slice(3)}.svg`
  return 'Document'
}

function nodeRow(node, registry) {
  const visible = node.visible !== false
  return {
    id: node.id,
    type: node.type,
    name: node.name,
    visible,
    locked: node.locked ?? false,
    icon: iconOf(node.type, registry),
    label: nodeLabel({ id: node.id, name: node.name, visible }, kindOf(node.type, registry)),
    children: (node.children ?? []).map((child) => nodeRow(child, registry))
  }
}

export function buildTreeRows(canvas, components, registry) {
  const name = canvas?.name || '画布'
  const windowRow = { id: 'canvas', type: 'canvas', name, visible: true, locked: false, icon: iconOf('canvas', registry), label: `${name} (画布)`, isCanvas: true }
  return [windowRow, ...components.map((node) => nodeRow(node, registry))]
}

// The rows that hold others, at any depth.
export function containerRowIds(rows) {
  const ids = []
  const visit = (list) => {
    for (const row of list) {
      if (!row.children?.length) continue
      ids.push(row.id)
      visit(row.children)
    }
  }
  visit(rows)
  return ids
}
