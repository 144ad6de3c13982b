// The virtualized table's host interface: the methods of its API object and
// the actions of its command messages, each reading its arguments and
// passing them on to the table's own operations.
import type { Ref } from 'vue'
import { copyRow, findRowIndex, type useTableRows } from './useTableRows'
import { trace } from '@/services/bridge/ComponentBridgeService'

type Row = Record<string, any>
type Send = (eventType: string, payload: Record<string, unknown>) => unknown
type Command = { action?: unknown; data?: unknown; messageId?: unknown } | null

export interface VirtualTableOperations {
  tag: string
  table: ReturnType<typeof useTableRows>
  datas: Record<string, any>
  selectedRow: Ref<Row | null>
  sendMessage: Send
  deleteRow: (index: number) => void
  clearTable: () => void
  clearSelection: () => unknown
  handleRowSelectionChange: (row: Row, checked: boolean) => unknown
  handleSelectAllChange: (checked: boolean) => unknown
  toggleSelection: () => unknown
  handleRefresh: () => unknown
  handleSearch: () => unknown
  showLoading: (text: string) => void
  hideLoading: () => void
  setLoading: (on: boolean, text: string) => void
  scrollToRow: (index: number) => void
  updateTableSize: () => void
  switchToFixedSizeMode: () => void
}

const BUSY_TEXT = '处理中...'
const isObject = (value: unknown): value is Row => value !== null && typeof value === 'object'
const isNumber = (value: unknown): value is number => typeof value === 'number'

export function useVirtualTableHost(ops: VirtualTableOperations) {
  const { table, datas, selectedRow } = ops
  const { rows, currentPage, currentPageSize, totalItems, inRange } = table
  const checkedCopies = () => table.checkedRows().map(copyRow)
  const setPage = (page: number) => { currentPage.value = page }

  // Every method answers at once, also those whose effect comes later.
  const methods = {
    setData: (list: unknown) => table.setRows(list),
    getData: () => rows.value.map(copyRow),
    addRow: (row: unknown, position: unknown = 'end') => { if (isObject(row)) table.addRow(row, position) },
    removeRow: (index: unknown) => { if (isNumber(index)) ops.deleteRow(index) },
    updateRow: (index: unknown, row: unknown) => { if (isNumber(index) && isObject(row)) table.updateRow(index, row) },
    getRowData: (index: unknown) => (isNumber(index) ? table.rowCopyAt(index) : null),
    clear: () => ops.clearTable(),
    refresh: () => { ops.handleRefresh() },
    getSelectedRow: () => selectedRow.value,
    getSelectedRows: checkedCopies,
    clearSelection: () => {
      if (datas.showSelection) ops.clearSelection()
      else selectedRow.value = null
    },
    setRowSelection: (index: unknown, checked: unknown) => {
      if (isNumber(index) && inRange(index)) ops.handleRowSelectionChange(rows.value[index], Boolean(checked))
    },
    // A row the table does not hold, or no row at all, changes nothing.
    setRowSelectionByData: (row: unknown, checked: unknown) => {
      const index = findRowIndex(rows.value, row)
      if (index >= 0) ops.handleRowSelectionChange(rows.value[index], Boolean(checked))
    },
    selectAll: () => { ops.handleSelectAllChange(true) },
    toggleSelection: () => { ops.toggleSelection() },
    search: (text: unknown) => {
      table.searchText.value = text === undefined || text === null ? '' : String(text)
      ops.handleSearch()
    },
    showLoading: (text?: string) => ops.showLoading(text || BUSY_TEXT),
    hideLoading: () => ops.hideLoading(),
    setLoading: (on: unknown, text?: string) => ops.setLoading(Boolean(on), text || BUSY_TEXT),
    scrollToRow: (index: unknown) => { if (isNumber(index)) ops.scrollToRow(index) },
    filterData: (test: unknown) => { if (typeof test === 'function') table.filterRows(test) },
    updateSize: () => ops.updateTableSize(),
    switchToFixedSize: () => ops.switchToFixedSizeMode(),
    // No upper bound: a page past the last shows no rows.
    setCurrentPage: (page: unknown) => { if (isNumber(page) && page > 0) setPage(page) },
    setPageSize: (size: unknown) => {
      if (!isNumber(size) || !(size > 0)) return
      currentPageSize.value = size
      setPage(1)
    },
    getCurrentPage: () => currentPage.value,
    getPageSize: () => currentPageSize.value,
    getTotalPages: () => table.totalPages(),
    getTotalItems: () => totalItems.value,
    goToFirstPage: () => setPage(1),
    goToLastPage: () => setPage(Math.max(1, table.totalPages())),
    goToNextPage: () => { if (currentPage.value < table.totalPages()) setPage(currentPage.value + 1) },
    goToPrevPage: () => { if (currentPage.value > 1) setPage(currentPage.value - 1) }
  }

  // A reply carries the command's messageId back, so that a host can match it.
  const reply = (message: Command, payload: Record<string, unknown>) =>
    ops.sendMessage('response', { ...payload, messageId: message?.messageId })
  // The reading methods answer the way every component's getters do.
  const READERS = ['getData', 'getCurrentPage', 'getPageSize', 'getTotalPages', 'getTotalItems'] as const
  const readers = Object.fromEntries(READERS.map((name) => [
    name, (_d: unknown, message: Command) => reply(message, { action: name, result: methods[name]() })
  ]))

  const actions: Record<string, (d: any, message: Command) => unknown> = {
    // A list, or {data} or {tableData} holding one; an empty list empties.
    setData: (d) => {
      const list = Array.isArray(d) ? d : Array.isArray(d.data) ? d.data : Array.isArray(d.tableData) ? d.tableData : null
      if (list) table.setRows(list)
    },
    addRow: (d) => {
      const row = d.rowData ?? d.data ?? d
      if (isObject(row)) table.addRow(row, d.position ?? 'end')
    },
    updateRow: (d) => {
      const fields = d.data ?? d.rowData ?? d
      if (isNumber(d.index) && isObject(fields)) table.updateRow(d.index, fields)
    },
    deleteRow: (d) => { if (isNumber(d.index)) ops.deleteRow(d.index) },
    clearTable: () => ops.clearTable(),
    refresh: () => ops.handleRefresh(),
    filter: (d) => table.filterRows(d),
    setLoading: (d) => ops.setLoading(d.loading ?? true, d.text || BUSY_TEXT),
    showLoading: (d) => ops.showLoading(d.text || '正在处理数据...'),
    hideLoading: () => ops.hideLoading(),
    scrollToRow: (d) => { if (isNumber(d.index)) ops.scrollToRow(d.index) },
    getRowData: (d, message) => {
      if (!isNumber(d.index)) return
      const data = table.rowCopyAt(d.index)
      return reply(message, { event: 'getRowData', data, index: d.index, success: data !== null })
    },
    getSelectedRows: (_d, message) => {
      const data = checkedCopies()
      return reply(message, { event: 'getSelectedRows', data, count: data.length })
    },
    setRowSelection: (d) => {
      if (isNumber(d.index) && typeof d.checked === 'boolean' && inRange(d.index)) return ops.handleRowSelectionChange(rows.value[d.index], d.checked)
    },
    clearSelection: () => ops.clearSelection(),
    selectAll: () => ops.handleSelectAllChange(true),
    toggleSelection: () => ops.toggleSelection(),
    ...readers
  }

  // Any other action is ignored without a reply.
  async function handleBridgeMessage(message: Command) {
    const action = message?.action
    if (typeof action !== 'string' || !Object.hasOwn(actions, action)) return
    trace(`${ops.tag} 收到桥接消息:`, action)
    try {
      await actions[action](message?.data ?? {}, message)
    } catch (error) {
      console.error(`${ops.tag} 处理桥接消息失败:`, error)
      ops.hideLoading()
    }
  }

  return { methods, handleBridgeMessage }
}

export default useVirtualTableHost
