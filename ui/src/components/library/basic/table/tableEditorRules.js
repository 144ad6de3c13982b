// Rules of the virtualized table's property editor, apart from the form so
// they can be checked without a window.
import { firstUnused, isBlank } from '../../shared/optionList.js'

export const DEFAULT_OPERATION_BUTTONS = ['查看', '编辑', '删除']

export const EDITOR_DEFAULTS = {
  fixed: false,
  scrollbarAlwaysOn: false,
  showToolbar: true,
  showSearch: true,
  showRefresh: true,
  showAdd: true,
  showDelete: false,
  showClear: true,
  showOperationColumn: false,
  operationColumnWidth: 150
}
export const EDITOR_NONEMPTY = { width: '100%', height: '100%', headerHeight: 50, rowHeight: 50, estimatedRowHeight: 50, operationColumnLabel: '操作' }

const fieldOf = (column) => column.dataKey || column.key

export function normalizeColumns(columns) {
  const taken = columns.map((column) => column.key || column.dataKey || column.prop).filter(Boolean)
  for (const column of columns) {
    if (!column.key && !column.dataKey) {
      const key = column.prop || firstUnused(taken, (n) => `column_${n}`)
      taken.push(key)
      column.key = key
      column.dataKey = column.prop || key
    }
    if (!column.key) column.key = column.dataKey
    if (!column.dataKey) column.dataKey = column.key
    if (!column.title && column.label) column.title = column.label
    if (typeof column.width === 'string') column.width = parseInt(column.width, 10) || 150
    if (!column.width) column.width = 150
    if (!column.align) column.align = 'left'
    if (column.sortable === undefined) column.sortable = false
  }
  return columns
}

const plainColumn = (key, title, width) => ({ key, dataKey: key, title, width, sortable: false, align: 'left', fixed: false })

export function newColumn(columns) {
  const taken = columns.flatMap((column) => [column.key, column.dataKey])
  const n = Number(firstUnused(taken, (k) => `column${k}`).slice('column'.length))
  return plainColumn(`column${n}`, `列${n}`, 150)
}

export const resetColumnList = () => [plainColumn('date', '日期', 150), plainColumn('name', '姓名', 150), plainColumn('address', '班级', 200)]
export const emptyTableColumns = () => [plainColumn('col1', '列1', 150), plainColumn('col2', '列2', 150)]

export const resetRows = () => [
  { id: 'row_1', date: '2023-05-01', name: '张三', address: '三年级' },
  { id: 'row_2', date: '2023-05-02', name: '李四', address: '四年级' },
  { id: 'row_3', date: '2023-05-03', name: '王五', address: '五年级' }
]

export function ensureDataIntegrity(rows, columns) {
  for (const row of rows) {
    for (const column of columns) {
      const field = fieldOf(column)
      if (field && !(field in row)) row[field] = ''
    }
  }
}

export function stripField(rows, column) {
  const field = fieldOf(column)
  for (const row of rows) delete row[field]
}

export function newRow(rows, columns) {
  const row = { id: firstUnused(rows.map((entry) => entry.id), (n) => `row_${n}`) }
  for (const column of columns) row[fieldOf(column)] = ''
  return row
}

const two = (n) => String(n).padStart(2, '0')
// Consecutive days from the first of January 2023: every row a real date.
const dayText = (i) => {
  const day = new Date(Date.UTC(2023, 0, 1 + i))
  return `${day.getUTCFullYear()}-${two(day.getUTCMonth() + 1)}-${two(day.getUTCDate())}`
}

const SAMPLE_FIELDS = {
  date: dayText,
  name: (i) => `用户${i + 1}`,
  address: (i) => `${(i % 6) + 1}年级${(i % 10) + 1}班`
}

export function sampleRows(columns, count, idPrefix) {
  return Array.from({ length: count }, (_, i) => {
    const row = { id: `${idPrefix}${i}` }
    for (const column of columns) {
      const field = fieldOf(column)
      row[field] = Object.hasOwn(SAMPLE_FIELDS, field) ? SAMPLE_FIELDS[field](i) : `数据${i + 1}`
    }
    return row
  })
}

export function checkButtons(buttons) {
  if (!buttons.length) return '至少需要一个操作按钮'
  if (buttons.some(isBlank)) return '所有按钮都必须填写文本'
  return ''
}

export function checkColumns(columns) {
  if (!columns.length) return '至少需要一列'
  if (columns.some((column) => isBlank(column.key) || isBlank(column.dataKey) || isBlank(column.title))) return '所有列都必须填写键名、数据键和标题'
  return ''
}

// The preview after the first three entries: " ...等" + the rest + unit.
export const moreText = (list, unit) => (list.length > 3 ? ` ...等${list.length - 3}${unit} ` : '')
