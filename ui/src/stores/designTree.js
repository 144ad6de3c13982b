// Walks and edits of a window's component tree, shared by the store's actions.
import { v4 as uuidv4 } from 'uuid'
import { parseIntLength } from '@/utils/length'

export const shortId = () => uuidv4().slice(0, 8)
export const newNodeId = (type) => `${type}-${shortId()}`
// A file's z-index may be any JSON value; what does not read as a number counts as 0.
export const zIndexOf = (value) => parseIntLength(value, 0)

export function findIn(list, id) {
  for (const node of list) {
    if (node.id === id) return node
    if (node.children?.length) {
      const found = findIn(node.children, id)
      if (found) return found
    }
  }
  return null
}

export function findParentIn(list, id) {
  for (const node of list) {
    if (!node.children?.length) continue
    if (node.children.some((child) => child.id === id)) return node
    const found = findParentIn(node.children, id)
    if (found) return found
  }
  return null
}

export function removeFrom(list, id) {
  const at = list.findIndex((node) => node.id === id)
  if (at !== -1) {
    list.splice(at, 1)
    return true
  }
  return list.some((node) => node.children?.length && removeFrom(node.children, id))
}

export function maxZIndexOf(canvasList) {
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

// A node made without a name takes its text as its name (a palette drop, a
// service, a copy of a node that never got one), as part of the edit that
// makes it: showing a node later never names it.
export function nameAfterText(node) {
  const text = node.props?.datas?.text
  if (!node.name && typeof text === 'string' && text) node.name = text
}

export function nameSubtreeAfterText(node) {
  nameAfterText(node)
  for (const child of node.children ?? []) nameSubtreeAfterText(child)
}

// A pasted subtree gets fresh ids; sections named after a container's id
// ("<id>" or "<id>-<tab>") follow the container to its new id.
export function renumberSubtree(node, parentIds = null) {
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
