// What a page may hold of a design's nodes: the types it ships, the tags it
// writes, and the nodes it must leave out because their id or type could not
// stand bare in a template.
import { toPascalCase } from '@/utils/pascalCase'

const TAG = '[VueProjectTemplateGenerator]'

export const TYPE_ALIASES = Object.freeze({ 'ov-msgebox': 'ov-messagebox' })

// Looked up in a Map: it answers faster, and a type named like a member every
// object has ("constructor") is no alias.
const ALIASES = new Map(Object.entries(TYPE_ALIASES))

export const aliasType = (type) => ALIASES.get(type) ?? type

const withOvPrefix = (name) => (name.startsWith('ov-') ? name : `ov-${name}`)

const SAFE_NAME = /^[\p{L}\p{N}_-]+$/u
const SAFE_TAG = /^[A-Za-z][A-Za-z0-9-]*$/
// These would leave the template or be dropped by the template compiler.
const REFUSED_TAGS = new Set(['script', 'style', 'template'])

export const isSafeName = (text) => typeof text === 'string' && SAFE_NAME.test(text)

function componentList(components) {
  if (Array.isArray(components)) return components
  if (components && typeof components === 'object') return Object.values(components)
  return []
}

// Library and user-made types a window needs shipped, in first-seen order:
// the tree depth-first, then the services its top-level nodes ask for.
export function collectUsedComponentTypes(components) {
  const used = new Set()
  const roots = componentList(components)
  const visit = (nodes) => {
    for (const node of nodes) {
      if (!node?.type) {
        console.warn('[DEBUG] 跳过无效组件:', node)
        continue
      }
      const type = aliasType(node.type)
      if (type.startsWith('ov-')) used.add(type)
      if (Array.isArray(node.children)) visit(node.children)
    }
  }
  visit(roots)
  for (const node of roots) {
    if (!node?.type) continue
    const services = node.props?.datas?.useServices
    if (Array.isArray(services)) {
      for (const name of services) if (typeof name === 'string' && name) used.add(aliasType(withOvPrefix(name)))
    }
    if (node.props?.isServiceComponent === true) used.add(aliasType(withOvPrefix(node.type)))
  }
  return [...used]
}

export function tagOf(type) {
  const aliased = aliasType(type)
  if (aliased.startsWith('ov-') || aliased.startsWith('el-')) return toPascalCase(aliased)
  return aliased
}

// Why a node cannot stand in a page's template ("type" or "id"), or null.
function unwritableReason(node) {
  if (!node?.type) return 'type'
  const type = aliasType(String(node.type))
  if (!SAFE_TAG.test(type) || REFUSED_TAGS.has(type.toLowerCase())) return 'type'
  if (!isSafeName(node.id)) return 'id'
  return null
}

export function warnSkipped(node, reason) {
  if (reason === 'type' && node?.type) console.warn(`${TAG} 跳过无法写入模板的组件类型:`, node.type)
  if (reason === 'id') console.warn(`${TAG} 跳过无法写入模板的组件ID:`, node.id)
}

export function writableNode(node) {
  const reason = unwritableReason(node)
  if (reason) warnSkipped(node, reason)
  return reason === null
}

export function hasStyle(node) {
  return node.style && typeof node.style === 'object' && Object.keys(node.style).length > 0
}

// Visits every node a page writes, parents before their children; a node
// left out goes to `skip` with why ("type" or "id"), and its subtree with it
// unvisited and unlisted.
export function forEachWritten(nodes, visit, skip = warnSkipped) {
  for (const node of nodes) {
    const reason = unwritableReason(node)
    if (reason) {
      skip(node, reason)
      continue
    }
    visit(node)
    if (Array.isArray(node.children)) forEachWritten(node.children, visit, skip)
  }
}
