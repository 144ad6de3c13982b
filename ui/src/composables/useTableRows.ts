// The working row list of a data table, held shallow: the list and its rows
// stay raw, so a hundred thousand host rows cost no reactive proxies. A
// version counter stands for every change made inside a row; derived lists
// and cells read it to follow such changes.
import { computed, ref, shallowReactive, shallowRef, toRaw } from 'vue'

type Row = Record<string, any>

const isMissing = (value: unknown) => value === null || value === undefined

const DATE_TEXT = /^\d{4}-\d{2}-\d{2}/
const dateTime = (value: unknown) => {
  if (typeof value !== 'string' || !DATE_TEXT.test(value)) return NaN
  return new Date(value).getTime()
}

// Numbers by value, two date texts by time, anything else by the lower-cased
// text forms in the page's locale. Missing values are not handled here.
export function compareValues(a: unknown, b: unknown) {
  if (typeof a === 'number' && typeof b === 'number') return a - b
  const timeA = dateTime(a)
  const timeB = dateTime(b)
  if (!Number.isNaN(timeA) && !Number.isNaN(timeB)) return timeA - timeB
  return String(a).toLowerCase().localeCompare(String(b).toLowerCase())
}

// Missing values last ascending and first descending; stable.
export function sortRows(rows: Row[], field: string, order: 'asc' | 'desc') {
  const sign = order === 'desc' ? -1 : 1
  return rows
    .map((row, index) => ({ row, index }))
    .sort((x, y) => {
      const a = x.row[field]
      const b = y.row[field]
      let result
      if (isMissing(a) && isMissing(b)) result = 0
      else if (isMissing(a)) result = sign
      else if (isMissing(b)) result = -sign
      else result = sign * compareValues(a, b)
      return result || x.index - y.index
    })
    .map((entry) => entry.row)
}

// Every field counts, also those without a column.
export function rowMatchesSearch(row: Row, text: string) {
  const needle = text.toLowerCase()
  for (const key in row) {
    if (String(row[key]).toLowerCase().includes(needle)) return true
  }
  return false
}

const OPERATORS: Record<string, (order: number, a: unknown, b: unknown) => boolean> = {
  equals: (order) => order === 0,
  notEquals: (order) => order !== 0,
  greaterThan: (order) => order > 0,
  greaterOrEqual: (order) => order >= 0,
  lessThan: (order) => order < 0,
  lessOrEqual: (order) => order <= 0,
  contains: (_order, a, b) => String(a).toLowerCase().includes(String(b).toLowerCase())
}

export const FILTER_OPERATORS = Object.freeze(Object.keys(OPERATORS))

// A row test for a filter condition {field, operator, value}; throws on a
// condition it cannot apply, before any row is tested.
export function conditionTest(condition: unknown): (row: Row) => boolean {
  if (condition === null || typeof condition !== 'object') throw new Error('过滤条件必须是对象')
  const { field, operator = 'equals', value } = condition as Row
  if (typeof field !== 'string' || field === '') throw new Error('过滤条件缺少字段')
  const holds = Object.hasOwn(OPERATORS, operator) ? OPERATORS[operator] : null
  if (!holds) throw new Error(`未知的过滤运算符: ${operator}`)
  return (row) => {
    const own = row[field]
    if (isMissing(own)) return operator === 'notEquals'
    return holds(operator === 'contains' ? 0 : compareValues(own, value), own, value)
  }
}

// A list from the design, or the fallback when it is missing or empty.
export const listOr = <T>(list: T[] | undefined, fallback: T[]) => (Array.isArray(list) && list.length ? list : fallback)

export const pageCount = (total: number, size: number) => (total > 0 ? Math.ceil(total / size) : 0)

export function pageOf<T>(rows: T[], page: number, size: number) {
  return rows.slice((page - 1) * size, page * size)
}

// The page array a table is handed: the one shown before while it holds the
// same rows in the same order, else a reactive array of the new rows. A table
// takes any other array, and a plain array it has wrapped, as new data and
// drops its selection, though only a cell of a row changed.
export function steadyPage<T extends object>(shown: T[] | undefined, rows: T[]): T[] {
  if (Array.isArray(shown) && shown.length === rows.length && shown.every((row, i) => row === rows[i])) return shown
  return shallowReactive([...rows])
}

// Rows match the working list by identity, or by an equal non-empty id.
export function findRowIndex(rows: Row[], wanted: unknown) {
  if (wanted === null || typeof wanted !== 'object') return -1
  const byIdentity = rows.indexOf(wanted as Row)
  if (byIdentity >= 0) return byIdentity
  const id = (wanted as Row).id
  if (isMissing(id) || id === '') return -1
  return rows.findIndex((row) => row.id === id)
}

export const copyRow = (row: Row) => JSON.parse(JSON.stringify(row))

// The field the table widget keys rows by: its measured heights, its row
// nodes and its hover all go by the key, so rows must not share one. A symbol
// keeps the key out of the row's own fields (search, copies, what the host
// is sent); rows with an id are keyed by it, the others get a key of their
// own that stays with the row.
export const ROW_KEY = Symbol('rowKey')
let keysGiven = 0
const keyOf = (row: Row) => (isMissing(row.id) || row.id === '' ? `#row-${++keysGiven}` : row.id)

// Rows keep their check-box state and their key in the row itself.
export const tableRow = (row: Row) => {
  const raw = toRaw(row)
  if (raw.checked === undefined) raw.checked = false
  if (!Object.hasOwn(raw, ROW_KEY)) Object.defineProperty(raw, ROW_KEY, { value: keyOf(raw) })
  return raw
}

export interface TableRowsOptions {
  paged: () => boolean
  pageSize: number
  page: number
  tag: string
}

export function useTableRows({ paged, pageSize, page, tag }: TableRowsOptions) {
  const rows = shallowRef<Row[]>([])
  const version = ref(0)
  const searchText = ref('')
  const currentPage = ref(page)
  const currentPageSize = ref(pageSize)

  // Counts only the changes that can change a row's texts: a new list or a
  // row's fields written, not its check box.
  const textVersion = ref(0)
  const touch = () => { version.value += 1 }
  const replace = (list: Row[]) => {
    rows.value = list
    textVersion.value += 1
    touch()
  }

  const filtered = computed(() => {
    version.value
    const text = searchText.value
    return text ? rows.value.filter((row) => rowMatchesSearch(row, text)) : rows.value
  })
  const totalItems = computed(() => filtered.value.length)
  const displayed = computed(() => {
    version.value
    return paged() ? pageOf(filtered.value, currentPage.value, currentPageSize.value) : filtered.value
  })
  const totalPages = () => pageCount(totalItems.value, currentPageSize.value)
  const inRange = (index: number) => index >= 0 && index < rows.value.length

  function setRows(list: unknown) {
    if (Array.isArray(list)) replace(toRaw(list).map(tableRow))
  }

  // "start" first; a number inserts before that place (a negative one counts
  // from the end); anything else appends.
  function addRow(row: Row, position: unknown = 'end') {
    const list = rows.value.slice()
    const entry = tableRow(row)
    if (position === 'start') list.unshift(entry)
    else if (typeof position === 'number') list.splice(position, 0, entry)
    else list.push(entry)
    replace(list)
  }

  // Answers the row taken out, or null.
  function deleteRow(index: number) {
    if (!inRange(index)) return null
    const row = rows.value[index]
    replace(rows.value.filter((_, at) => at !== index))
    return row
  }

  // The fields land 200 ms later on the row that was at the index when
  // asked, if the table still holds it then.
  function updateRow(index: number, fields: Row) {
    if (!inRange(index)) return
    const row = rows.value[index]
    setTimeout(() => {
      if (!rows.value.includes(row)) return
      Object.assign(row, fields)
      textVersion.value += 1
      touch()
    }, 200)
  }

  // Rows that fail the test leave the list; a condition that cannot be
  // applied throws before any row goes.
  function filterRows(test: unknown) {
    const keep = typeof test === 'function' ? (test as (row: Row) => unknown) : conditionTest(test)
    replace(rows.value.filter((row) => keep(row)))
  }

  function rowCopyAt(index: unknown) {
    if (typeof index !== 'number') {
      console.error(`${tag} 获取行数据失败: 索引必须是数字`)
      return null
    }
    if (!inRange(index)) {
      console.error(`${tag} 获取行数据失败: 索引超出范围`, { index, total: rows.value.length })
      return null
    }
    try {
      return copyRow(rows.value[index])
    } catch (error) {
      console.error(`${tag} 获取行数据异常:`, error)
      return null
    }
  }

  // A function state is asked per row.
  function setChecked(list: Row[], state: boolean | ((row: Row) => boolean)) {
    for (const wanted of list) {
      const index = findRowIndex(rows.value, wanted)
      if (index >= 0) rows.value[index].checked = typeof state === 'function' ? state(rows.value[index]) : state
    }
    touch()
  }

  const checkedRows = () => rows.value.filter((row) => row.checked)

  return {
    rows, version, textVersion, searchText, currentPage, currentPageSize, filtered, totalItems, displayed, totalPages, touch, replace,
    inRange, setRows, addRow, deleteRow, updateRow, filterRows, rowCopyAt, setChecked, checkedRows
  }
}

