import { componentManager } from '@/services/registry/ComponentManagerService.js'

// These types read their whole property bag from `datas` in the preview.
const DATAS_TYPES = new Set(['button', 'input', 'select', 'table'])

export function previewProps(node) {
  const own = node.props
  if (!own) return { isPreviewMode: true }
  const type = componentManager.normalizeComponentType(node.type)
  if (!DATAS_TYPES.has(type)) return { ...own, isPreviewMode: true, isExportMode: false }
  const bag = { isPreviewMode: true, isExportMode: false, datas: { ...own } }
  if (type === 'button') Object.assign(bag, { buttonText: own.buttonText || '按钮', type: own.type || 'primary' })
  return bag
}

const TEXT_KEYS = {
  button: ['buttonText', 'content'],
  tag: ['content'],
  radio: ['textContent', 'label'],
  checkbox: ['textContent', 'label'],
  span: ['textContent', 'content'],
  p: ['textContent', 'content'],
  h1: ['textContent', 'content'],
  h2: ['textContent', 'content'],
  h3: ['textContent', 'content']
}

export function previewText(node) {
  const own = node.props
  const keys = own ? TEXT_KEYS[componentManager.normalizeComponentType(node.type)] : null
  if (!keys) return ''
  for (const key of keys) if (own[key]) return own[key]
  return ''
}
