// What the property panel shows for a node and how a generic row's value
// travels between the node and its control.
import { getComponentConfig } from '@/config/propertySchema.js'

const SERVICE_DOC_TYPES = new Set(['messagebox', 'notification', 'loading'])
const HIDDEN_ROW_KEYS = new Set(['name', 'visible', 'zIndex'])

// Element Plus reads these as numbers, so a "px" text would break them.
const UNITLESS_KEYS = new Set(['modelValue', 'max', 'min', 'step', 'percentage', 'zIndex', 'gutter', 'stroke-width', 'z-index'])
const UNITLESS_KEYS_BY_TYPE = { 'el-progress': new Set(['width']) }

export const isUnitless = (type, key) => UNITLESS_KEYS.has(key) || UNITLESS_KEYS_BY_TYPE[type]?.has(key) === true

export function isDatabaseNode(node) {
  if (!node) return false
  const props = node.props ?? {}
  const datas = props.datas ?? {}
  return Boolean(props._isDatabaseComponent || props._databaseId || datas._isDatabaseComponent || datas._databaseId) ||
    String(node.type ?? '').includes('customcomponent')
}

export const isServiceEditorNode = (node) =>
  node.type === 'messagebox' || node.component === 'messagebox' || node.props?.isServiceComponent === true

// The registered name of the node's own editor, or null for database and
// plain element nodes.
export function editorNameOf(node) {
  if (!node || isDatabaseNode(node)) return null
  if (isServiceEditorNode(node)) return `${node.component ?? node.type}style`
  if (String(node.type).startsWith('ov-')) return `${node.type.slice(3)}style`
  return null
}

export const databaseIdOf = (node) => node?.props?._databaseId ?? node?.props?.datas?._databaseId

export function documentIdOf(node) {
  if (SERVICE_DOC_TYPES.has(node.type) || node.props?.isServiceComponent === true) return 'services-readme'
  if (node.type.startsWith('ov-')) return `${node.type.slice(3)}-readme`
  return `${node.type}-readme`
}

// Rows whose value is a list belong to the list editors (or to none); a text
// field would turn the list into a string.
const isListRow = (row, node) =>
  Array.isArray(row.defaultValue) || Array.isArray(node?.[row.category]?.[row.key])

export function genericRowsOf(node) {
  return getComponentConfig(node.type).filter(
    (row) => !HIDDEN_ROW_KEYS.has(row.key) && !(row.key === 'children' && row.hasOptions) && !isListRow(row, node)
  )
}

export function listEditorsOf(type) {
  return {
    options: getComponentConfig(type).some((row) => row.key === 'children' && row.hasOptions),
    selectOptions: type === 'el-select',
    tableColumns: type === 'el-table'
  }
}

const textAsNumber = (text) => {
  const n = parseFloat(text.endsWith('px') ? text.slice(0, -2) : text)
  return Number.isNaN(n) ? 0 : n
}

export function readRowValue(node, row) {
  if (!node) return undefined
  if (row.category === 'root') return row.key === 'visible' ? node.visible !== false : node[row.key]
  const value = node[row.category]?.[row.key]
  if (row.editor === 'number' && typeof value === 'string') {
    if (value.endsWith('px') || row.key === 'modelValue') return textAsNumber(value)
  }
  return value
}

export function writtenRowValue(type, row, value) {
  if (row.editor === 'number') {
    if (value === '' || value === null || value === undefined) return undefined
    return isUnitless(type, row.key) ? Number(value) : `${value}px`
  }
  if (row.editor === 'color') return value ?? ''
  if (row.editor === 'switch' && row.key === 'visible') return Boolean(value)
  return value
}

export const selectOptionsOf = (row) =>
  (row.options ?? []).map((entry) => (typeof entry === 'object' ? { label: entry.label, value: entry.value } : { label: entry, value: entry }))

// ---- the position and size fields of the basic form

// A percentage is a length of its own: a full-width title bar stays "100%".
const PERCENT = /^(-?\d+(?:\.\d+)?)\s*%$/
const percentOf = (text) => {
  const match = PERCENT.exec(String(text).trim())
  return match ? Number(match[1]) : null
}

// A style value as the fields show it: a number as it is, a "px" text as its
// number, a percentage as itself ("100%"), anything else 0; a size that reads
// 0 shows its fallback.
export function fieldFromStyle(value, fallback = 0) {
  if (typeof value === 'string' && percentOf(value) !== null) return `${percentOf(value)}%`
  let n = 0
  if (typeof value === 'number') n = value
  else if (typeof value === 'string' && value.endsWith('px')) n = textAsNumber(value)
  return n === 0 && fallback ? fallback : n
}

// A field's text as a number, as a percentage text ("50%"), or null while it
// reads as neither.
export function parseField(text) {
  if (typeof text === 'number') return Number.isFinite(text) ? text : null
  const trimmed = String(text ?? '').trim()
  if (trimmed === '') return null
  const percent = percentOf(trimmed)
  if (percent !== null) return `${percent}%`
  const n = Number(trimmed)
  return Number.isFinite(n) ? n : null
}

export const SIZE_FALLBACK = Object.freeze({ width: 100, height: 32 })

// What one field writes to its style key: a number becomes px, a percentage
// stays one; both are raised to `least`. An unreadable field writes nothing
// while typing and `fallback` once final (blur, Enter); a size of 0 counts as
// unreadable. Null: nothing to write.
export function lengthFromField(text, { least, fallback, final = false }) {
  const value = parseField(text)
  const number = typeof value === 'string' ? percentOf(value) : value
  if (number === null || (least > 0 && number === 0)) return final ? `${fallback}px` : null
  const raised = Math.max(least, number)
  return typeof value === 'string' ? `${raised}%` : `${raised}px`
}

// The style key, lowest value and fallback behind each field.
export const FIELD_LENGTHS = Object.freeze({
  x: { styleKey: 'left', least: 0, fallback: 0 },
  y: { styleKey: 'top', least: 0, fallback: 0 },
  w: { styleKey: 'width', least: 1, fallback: SIZE_FALLBACK.width },
  h: { styleKey: 'height', least: 1, fallback: SIZE_FALLBACK.height }
})
