// The virtualized table's columns as the widget takes them: the selection,
// index and operation columns around the data columns, each with the renderer
// of its cells.
import { computed, h, type Ref } from 'vue'
import { ElButton } from 'element-plus'
import { listOr } from './useTableRows'
import { cellText } from './useTableLineFit'

const DEFAULT_BUTTONS = ['查看', '编辑', '删除']
const BUTTON_TYPES = ['primary', 'success', 'danger'] as const

// Its widest text is the last row's number.
export const INDEX_COLUMN_WIDTH = 60

type Row = Record<string, any>

// The older field names prop and label are read too.
export function columnOf(column: Row) {
  const entry: Row = {
    key: column.key || column.dataKey || column.prop,
    dataKey: column.dataKey || column.prop || column.key,
    title: column.title || column.label || '',
    width: Number(column.width) || 190,
    align: column.align || 'left',
    sortable: Boolean(column.sortable)
  }
  if (column.fixed) entry.fixed = column.fixed
  return entry
}

// An Element Plus check box's own markup and classes, called in place as
// plain elements with no component of its own: a row scrolled into view
// builds one, and a component for each was most of a scrolled frame. The box
// shows what it is given: a click is handed on and the drawing waits for the
// state the table then holds.
function SelectionCell({ value, intermediate, onChange }: { value: unknown, intermediate?: unknown, onChange: (checked: boolean) => unknown }) {
  const state = { 'is-checked': Boolean(value), 'is-indeterminate': Boolean(intermediate) }
  const changed = (event: Event) => {
    const box = event.target as HTMLInputElement
    const wanted = box.checked
    box.checked = state['is-checked']
    box.indeterminate = state['is-indeterminate']
    onChange(wanted)
  }
  return h('label', { class: ['el-checkbox', { 'is-checked': state['is-checked'] }] }, [
    h('span', { class: ['el-checkbox__input', state] }, [
      h('input', { class: 'el-checkbox__original', type: 'checkbox', checked: state['is-checked'], indeterminate: state['is-indeterminate'], onChange: changed }),
      h('span', { class: 'el-checkbox__inner' })
    ])
  ])
}

const swallow = (event: Event) => event.stopPropagation()

// What `make` gives for a row, made once for the life of the row: a cell the
// widget draws again on each scrolled frame hands its control the same
// handlers, and the control is not drawn again.
function perRow<T>(make: (row: Row) => T) {
  const made = new WeakMap<Row, T>()
  return (row: Row) => {
    let value = made.get(row)
    if (value === undefined) {
      value = make(row)
      made.set(row, value)
    }
    return value
  }
}

interface ColumnOptions {
  datas: Row
  // Stands for every change inside the rows.
  version: Ref<number>
  // The rows on display, which the header's box shows and acts on.
  displayed: Ref<Row[]>
  onRowSelection: (row: Row, checked: boolean) => unknown
  onSelectAll: (checked: boolean) => unknown
  // The operation's text, the row, and the row's place among the displayed rows.
  onOperation: (operation: string, row: Row, rowIndex: number) => unknown
}

export function useTableColumns({ datas, version, displayed, onRowSelection, onSelectAll, onOperation }: ColumnOptions) {
  const dataColumns = computed(() => (Array.isArray(datas.columns) ? datas.columns.map(columnOf) : []))

  const headerState = computed(() => {
    version.value
    const list = displayed.value
    let checked = 0
    for (const row of list) if (row.checked) checked += 1
    return { all: list.length > 0 && checked === list.length, some: checked > 0 && checked < list.length }
  })

  const selectionColumn = () => {
    const onChange = perRow((row) => (state: boolean) => onRowSelection(row, state))
    return {
      key: '__selection',
      title: '',
      width: datas.selectionWidth || 50,
      align: 'center',
      cellRenderer: ({ rowData }: { rowData: Row }) => {
        version.value
        return h('div', { class: 'selection-cell', onClick: swallow }, [
          SelectionCell({ value: rowData.checked, onChange: onChange(rowData) })
        ])
      },
      headerCellRenderer: () => {
        if (!datas.enableSelectAll || datas.selectMode === 'single') return h('div', { class: 'selection-cell' })
        const state = headerState.value
        return h('div', { class: 'selection-cell', onClick: swallow }, [
          SelectionCell({ value: state.all, intermediate: state.some, onChange: onSelectAll })
        ])
      }
    }
  }

  const operationColumn = () => {
    const buttons: string[] = listOr(datas.operationButtons, DEFAULT_BUTTONS)
    const onClicks = perRow((row) => buttons.map((text) => () => onOperation(text, row, displayed.value.indexOf(row))))
    const labels = buttons.map((text) => ({ default: () => text, $stable: true }))
    return {
      key: '__operations',
      title: datas.operationColumnLabel || '操作',
      width: datas.operationColumnWidth || 150,
      align: 'center',
      cellRenderer: ({ rowData }: { rowData: Row }) =>
        h('div', { class: 'inline-operation-buttons', onClick: swallow }, buttons.map((_, position) =>
          h(ElButton, { size: 'small', text: true, type: BUTTON_TYPES[position] || 'default', onClick: onClicks(rowData)[position] }, labels[position])
        ))
    }
  }

  const processedColumns = computed(() => {
    const list: Row[] = []
    if (datas.showSelection) list.push(selectionColumn())
    if (datas.showIndex) {
      list.push({ key: '__index', title: '#', width: INDEX_COLUMN_WIDTH, align: 'center', cellRenderer: ({ rowIndex }: { rowIndex: number }) => String(rowIndex + 1) })
    }
    for (const column of dataColumns.value) {
      const entry = { ...column }
      entry.cellRenderer = ({ rowData }: { rowData: Row }) => {
        version.value
        return h('span', { class: 'table-cell-text' }, cellText(rowData[entry.dataKey]))
      }
      list.push(entry)
    }
    if (datas.showOperationColumn === true) list.push(operationColumn())
    return list
  })

  return { dataColumns, processedColumns }
}
