import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, command, settle, placeRecorded, unmountParts } from './support.js'
import config from '@/components/library/basic/table/config.js'
import Table from '@/components/library/basic/table/index.vue'
import { columnOf } from '@/composables/useTableColumns'
import { watchResizeLoops } from '@/composables/useResizeLoopFilter'
import { compareValues, conditionTest, FILTER_OPERATORS, pageCount, pageOf, rowMatchesSearch, sortRows } from '@/composables/useTableRows'
import { MeasuredRowsTable } from '@/composables/useTableRowHeights'

// A browser reports each box it is handed to watch once layout has placed it,
// and the table is built then; the test page lays nothing out, so each box
// reports the palette's size as soon as it is watched.
class ReportingResizeObserver {
  constructor(callback) { this.callback = callback }
  observe(target) { this.callback([{ target, contentRect: { width: 550, height: 300 } }], this) }
  unobserve() {}
  disconnect() {}
}

beforeEach(() => {
  quiet()
  vi.stubGlobal('ResizeObserver', ReportingResizeObserver)
})
afterEach(() => {
  unmountParts()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

const rowsOf = (values, field = 'v') => values.map((value, i) => ({ id: `r${i}`, [field]: value }))
const valuesOf = (rows, field = 'v') => rows.map((row) => row[field])

describe('local sort', () => {
  it.each([
    ['numbers by value', [10, 9, 100], 'asc', [9, 10, 100]],
    ['number texts as text', ['10', '9'], 'asc', ['10', '9']],
    ['dates by time', ['2023-05-10', '2023-05-02', '2022-12-31'], 'asc', ['2022-12-31', '2023-05-02', '2023-05-10']],
    ['text without case', ['b', 'A', 'c'], 'asc', ['A', 'b', 'c']],
    ['descending', [1, 3, 2], 'desc', [3, 2, 1]],
    ['missing last ascending', [2, null, 1, undefined], 'asc', [1, 2, null, undefined]],
    ['missing first descending', [2, null, 1], 'desc', [null, 2, 1]]
  ])('%s', (_name, values, order, expected) => {
    expect(valuesOf(sortRows(rowsOf(values), 'v', order))).toEqual(expected)
  })

  it('is stable for equal values', () => {
    const rows = [{ id: 'a', v: 1 }, { id: 'b', v: 0 }, { id: 'c', v: 1 }]
    expect(sortRows(rows, 'v', 'asc').map((row) => row.id)).toEqual(['b', 'a', 'c'])
  })
})

describe('filter conditions', () => {
  const ages = rowsOf([15, 20, 25, 29, 30, null, 'x20'], 'age')
  it.each([
    ['equals', 25, [25]],
    ['notEquals', 25, [15, 20, 29, 30, null, 'x20']],
    ['contains', '2', [20, 25, 29, 'x20']],
    ['greaterThan', 25, [29, 30, 'x20']],
    ['greaterOrEqual', 25, [25, 29, 30, 'x20']],
    ['lessThan', 20, [15]],
    ['lessOrEqual', 20, [15, 20]]
  ])('%s', (operator, value, expected) => {
    expect(valuesOf(ages.filter(conditionTest({ field: 'age', operator, value })), 'age')).toEqual(expected)
  })

  it('knows the seven operators and refuses anything else before testing a row', () => {
    expect(FILTER_OPERATORS).toHaveLength(7)
    expect(() => conditionTest({ field: 'age', operator: 'between', value: 1 })).toThrow(/between/)
    expect(() => conditionTest({ operator: 'equals', value: 1 })).toThrow()
    expect(() => conditionTest(null)).toThrow()
  })

  it('compares like the sort', () => {
    expect(compareValues(10, 9)).toBeGreaterThan(0)
    expect(compareValues('10', '9')).toBeLessThan(0)
  })
})

describe('search and paging', () => {
  it('matches any field as lower-cased text, checked included', () => {
    expect(rowMatchesSearch({ name: 'Alice', checked: false }, 'ALI')).toBe(true)
    expect(rowMatchesSearch({ name: 'Bob', checked: false }, 'false')).toBe(true)
    expect(rowMatchesSearch({ name: 'Bob', checked: true }, 'false')).toBe(false)
  })

  it.each([[25, 10, 3], [0, 10, 0], [10, 10, 1], [11, 10, 2]])('%i rows at %i a page make %i pages', (total, size, pages) => {
    expect(pageCount(total, size)).toBe(pages)
  })

  it('page 3 of 25 rows holds rows 21 to 25', () => {
    expect(pageOf(Array.from({ length: 25 }, (_, i) => i + 1), 3, 10)).toEqual([21, 22, 23, 24, 25])
  })

  it('reads the older column names', () => {
    expect(columnOf({ prop: 'age', label: '年龄' })).toEqual({ key: 'age', dataKey: 'age', title: '年龄', width: 190, align: 'left', sortable: false })
  })
})

function place(overrides = {}) {
  const placed = placeRecorded(Table, config, { componentName: 'orders', ...overrides })
  return { ...placed, sent: (name) => placed.events.filter((event) => event.data.event === name) }
}

describe('host interface', () => {
  it('pages, searches and counts without events', async () => {
    const { api, sent } = place({ data: rowsOf(Array.from({ length: 25 }, (_, i) => i)) })
    expect(api.getTotalItems()).toBe(25)
    expect(api.getTotalPages()).toBe(3)
    api.goToLastPage()
    expect(api.getCurrentPage()).toBe(3)
    api.setCurrentPage(0)
    api.setPageSize(-5)
    expect([api.getCurrentPage(), api.getPageSize()]).toEqual([3, 10])
    api.setPageSize(20)
    expect([api.getCurrentPage(), api.getPageSize()]).toEqual([1, 20])
    expect(sent('pageChange')).toEqual([])
    api.search('nothing matches')
    expect(api.getTotalPages()).toBe(0)
    api.goToLastPage()
    expect(api.getCurrentPage()).toBe(1)
    api.search()
    expect(sent('search').at(-1).data.searchText).toBe('')
  })

  it('adds, removes and copies rows; bad arguments are ignored', async () => {
    const { api } = place({ data: rowsOf([1, 2]) })
    api.addRow({ id: 'first', v: 0 }, 'start')
    api.addRow({ id: 'at1', v: 9 }, 1)
    api.addRow('not a row')
    expect(valuesOf(api.getData())).toEqual([0, 9, 1, 2])
    expect(api.getData()[0].checked).toBe(false)
    api.removeRow(0)
    api.removeRow(99)
    expect(api.getRowData(0)).toEqual({ id: 'at1', v: 9, checked: false })
    expect(api.getRowData(99)).toBeNull()
    expect(api.getRowData('0')).toBeNull()
    expect(() => api.setRowSelectionByData(null, true)).not.toThrow()
    expect(() => api.setRowSelectionByData(undefined)).not.toThrow()
  })

  it('updates the row that was at the index when asked, if still there', async () => {
    vi.useFakeTimers()
    const { api } = place({ data: rowsOf(['a', 'b', 'c']) })
    api.updateRow(0, { v: 'A' })
    api.removeRow(0)
    api.updateRow(0, { v: 'B' })
    api.addRow({ id: 'new', v: 'n' }, 'start')
    vi.advanceTimersByTime(200)
    expect(valuesOf(api.getData())).toEqual(['n', 'B', 'c'])
  })

  it('selects in single mode, and the header box acts on the rows it shows', async () => {
    const { api, sent, wrapper } = place({ selectMode: 'multiple', data: rowsOf(Array.from({ length: 25 }, (_, i) => i)) })
    api.selectAll()
    expect(api.getSelectedRows()).toHaveLength(10)
    expect(sent('selectAllChange')[0].data.affectedRows).toHaveLength(10)
    await nextTick()
    const header = wrapper.find('.el-table-v2__header-row .el-checkbox')
    expect([header.classes('is-checked'), header.find('.is-indeterminate').exists()]).toEqual([true, false])
    api.toggleSelection()
    expect(api.getSelectedRows()).toHaveLength(0)
    wrapper.props('datas').selectMode = 'single'
    await nextTick()
    api.setRowSelection(0, true)
    api.setRowSelection(1, true)
    expect(api.getSelectedRows().map((row) => row.id)).toEqual(['r1'])
    expect(sent('selectionChange').at(-1).data).toMatchObject({ checked: true, selectMode: 'single' })
  })

  it('the clearSelection method with selection off only drops the current row', async () => {
    const { api, sent } = place({ showSelection: false, data: rowsOf([1, 2]) })
    api.setRowSelection(0, true)
    api.clearSelection()
    expect(api.getSelectedRows()).toHaveLength(1)
    expect(sent('clearSelection')).toEqual([])
  })

  it('shows loading once and a show cancels a pending hide', async () => {
    const { api, wrapper } = place()
    api.showLoading('载入中')
    api.showLoading('第二次')
    await nextTick()
    expect(wrapper.find('.loading-text').text()).toBe('载入中')
    api.hideLoading()
    api.showLoading('again')
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20)))
    expect(wrapper.find('.table-overlay').exists()).toBe(true)
    api.hideLoading()
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20)))
    await nextTick()
    expect(wrapper.find('.table-overlay').exists()).toBe(false)
  })
})

describe('commands', () => {
  it('setData: a list, {data} or {tableData}; an empty list empties', async () => {
    const { datas, api } = place()
    command(datas, 'setData', { data: [] })
    await settle()
    expect(api.getData()).toEqual([])
    command(datas, 'setData', { tableData: rowsOf([1]) })
    await settle()
    expect(api.getData()).toHaveLength(1)
    command(datas, 'setData', 'nonsense')
    await settle()
    expect(api.getData()).toHaveLength(1)
  })

  it('one addRow command adds one row; position 0 puts it first', async () => {
    const { datas, api } = place({ data: rowsOf([1, 2]) })
    command(datas, 'addRow', { rowData: { id: 'x', v: 0 }, position: 0 })
    await settle()
    expect(valuesOf(api.getData())).toEqual([0, 1, 2])
  })

  it('filters by two conditions, and refuses an unknown operator whole', async () => {
    const errors = console.error
    const { datas, api } = place({ data: rowsOf([15, 20, 25, 29, 30, null], 'age') })
    command(datas, 'filter', { field: 'age', operator: 'greaterOrEqual', value: 20 })
    command(datas, 'filter', { field: 'age', operator: 'lessThan', value: 30 })
    await settle()
    expect(valuesOf(api.getData(), 'age')).toEqual([20, 25, 29])
    command(datas, 'filter', { field: 'age', operator: 'like', value: 1 })
    await settle()
    expect(api.getData()).toHaveLength(3)
    expect(errors).toHaveBeenCalledWith('[VirtualizedTableComponent] 处理桥接消息失败:', expect.any(Error))
  })

  it('replies to getRowData, getSelectedRows and the reading methods with the command\'s messageId, and not to other actions', async () => {
    const { datas, events } = place({ data: rowsOf([1, 2]) })
    command(datas, 'getRowData', { index: 0 }, 'q-1')
    command(datas, 'getRowData', { index: 5 }, 'q-2')
    command(datas, 'setRowSelection', { index: 1, checked: true }, 'q-3')
    command(datas, 'getSelectedRows', undefined, 'q-4')
    command(datas, 'getValue', undefined, 'q-5')
    command(datas, 'getTotalItems', undefined, 'q-6')
    command(datas, 'getPageSize', undefined, 'q-7')
    await settle()
    const replies = events.filter((event) => event.eventType === 'response').map((event) => event.data)
    expect(replies).toEqual([
      { event: 'getRowData', data: { id: 'r0', v: 1, checked: false }, index: 0, success: true, messageId: 'q-1' },
      { event: 'getRowData', data: null, index: 5, success: false, messageId: 'q-2' },
      { event: 'getSelectedRows', data: [{ id: 'r1', v: 2, checked: true }], count: 1, messageId: 'q-4' },
      { action: 'getTotalItems', result: 2, messageId: 'q-6' },
      { action: 'getPageSize', result: datas.pageSize, messageId: 'q-7' }
    ])
  })
})

describe('events', () => {
  it('a sort of at most the threshold sorts locally; above it leaves the order', async () => {
    const { wrapper, api, sent } = place({ localSortThreshold: 3, data: rowsOf([3, 1, 2], 'date') })
    await nextTick()
    const table = wrapper.findComponent(MeasuredRowsTable)
    table.props('onColumnSort')({ key: 'date' })
    table.props('onColumnSort')({ key: 'date' })
    expect(sent('sortChange').map((event) => [event.data.order, event.data.localSorted])).toEqual([['asc', true], ['desc', true]])
    expect(valuesOf(api.getData(), 'date')).toEqual([3, 2, 1])
    api.addRow({ id: 'x', date: 0 })
    table.props('onColumnSort')({ key: 'date' })
    expect(sent('sortChange').at(-1).data.localSorted).toBe(false)
    expect(valuesOf(api.getData(), 'date')).toEqual([3, 2, 1, 0])
  })

  it('a row click carries plain fields and the row\'s data index', async () => {
    const { wrapper, sent } = place({ data: rowsOf(Array.from({ length: 15 }, (_, i) => i)) })
    wrapper.vm.handleCurrentChange(2)
    await nextTick()
    const table = wrapper.findComponent(MeasuredRowsTable)
    const row = table.props('data')[1]
    table.props('rowEventHandlers').onClick({ rowData: row, rowIndex: 1, event: new MouseEvent('click') })
    const payload = sent('rowClick')[0].data
    expect(Object.keys(payload).sort()).toEqual(['dataIndex', 'event', 'row', 'rowIndex'])
    expect([payload.rowIndex, payload.dataIndex]).toEqual([1, 11])
  })
})

describe('the resize-loop filter', () => {
  it('is placed once for all tables and removed with the last', () => {
    const before = console.error
    const counts = [0, 0]
    const first = watchResizeLoops(() => { counts[0] += 1 })
    const filter = console.error
    const second = watchResizeLoops(() => { counts[1] += 1 })
    expect(console.error).toBe(filter)
    console.error('ResizeObserver loop limit exceeded')
    expect(counts).toEqual([1, 1])
    first()
    expect(console.error).toBe(filter)
    second()
    expect(console.error).toBe(before)
  })
})
