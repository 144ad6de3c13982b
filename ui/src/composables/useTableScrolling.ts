// What scrolling the virtualized table does, beside what the widget does.
//
// A row's cells are drawn here, as plain elements, and kept while the row
// stays in view. The widget would mount a cell component for every cell of a
// row scrolled into view, and draw every row in view again on each scroll
// step, each cell with new class and style objects, so every cell was patched
// on every frame though none changed. The widget still describes each cell
// (its column and style); the row draws the cell's box from that and the
// column's own renderer inside it, and a row whose cells depend on nothing
// that changed hands Vue the cells it drew before, which Vue leaves alone.
import { Fragment, defineComponent, h, withMemo, type PropType, type VNode } from 'vue'

interface CellColumn {
  class?: string
  align?: string
  placeholderSign?: symbol
  cellRenderer?: (cell: { column: CellColumn, columnIndex: number, rowData: object, rowIndex: number }) => unknown
}
interface CellDescription { column: CellColumn, columnIndex: number, style: Record<string, unknown> }

const withUnit = (value: unknown) => (typeof value === 'number' ? `${value}px` : value)

// The cell box the widget draws: its classes, its column's width and flex,
// and an empty box in the place of a column pinned to a side.
function plainCell({ column, columnIndex, style }: CellDescription, rowData: object, rowIndex: number) {
  const box = { ...style, width: withUnit(style.width), minWidth: withUnit(style.minWidth), maxWidth: withUnit(style.maxWidth) }
  if (column.placeholderSign) return h('div', { class: 'el-table-v2__row-cell--placeholder', style: box })
  const kind = ['el-table-v2__row-cell', column.class, { 'is-align-center': column.align === 'center', 'is-align-right': column.align === 'right' }]
  return h('div', { class: kind, style: box, role: 'cell' }, [column.cellRenderer?.({ column, columnIndex, rowData, rowIndex }) as VNode])
}

export const KeptRowCells = defineComponent({
  name: 'KeptRowCells',
  inheritAttrs: false,
  props: {
    // The widget's descriptions of the row's cells, one a column.
    cells: { type: Array as PropType<VNode[]>, required: true },
    columns: { type: Array, required: true },
    rowData: { type: Object, required: true },
    rowIndex: { type: Number, required: true },
    // Stands for every change inside the table's rows (texts, check boxes).
    version: { type: Number, required: true }
  },
  setup(props) {
    // One entry, the row's last cells: dropped with the row when it leaves view.
    const kept: VNode[] = []
    return () => withMemo([props.columns, props.rowData, props.rowIndex, props.version], () =>
      h(Fragment, props.cells.map((cell) => plainCell(cell.props as CellDescription, props.rowData, props.rowIndex))), kept, 0)
  }
})

// The widget scrolls each of its headers to the body's left on every scroll
// step, also a vertical one, and that call lays out the rows just drawn in the
// middle of the step. A header here moves only when the left it is sent
// differs from where it stands; `root` is the widget's element, whose headers
// are made again when it is.
const guarded = new WeakSet<Element>()
export function headersMoveOnlySideways(root: Element | null | undefined) {
  if (!root) return
  for (const header of root.querySelectorAll('.el-table-v2__header-wrapper')) {
    if (guarded.has(header)) continue
    guarded.add(header)
    let left: number | null = null
    // Where the header stands after a scroll of its own (a focused header cell brought into view).
    header.addEventListener('scroll', () => { left = header.scrollLeft }, { passive: true })
    const scroll = header.scroll.bind(header)
    header.scroll = (...args: unknown[]) => {
      const [options] = args
      const onlyLeft = args.length === 1 && options !== null && typeof options === 'object' && Object.keys(options).join() === 'left'
      const wanted = onlyLeft ? (options as { left: unknown }).left : undefined
      if (typeof wanted === 'number' && wanted === left) return
      left = typeof wanted === 'number' ? wanted : null
      return (scroll as (...a: unknown[]) => void)(...args)
    }
  }
}

// The widget answers a scroll of its grid's window (a script setting its
// place, a focused cell brought into view) by marking the grid scrolling,
// drawing it, then marking it not scrolling and drawing it again, in the same
// step; a wheel turn or its scroll bar moves the grid through its `scrollTo`,
// which draws it once. A scroll of the window is handed to `scrollTo` here,
// before the widget's own handler, and goes no further: that handler would
// find the grid already there, after reading the window's sizes, a layout
// forced of the rows just drawn.
// `container` holds the widget; `table` gives the widget as it stands.
type ScrollableTable = { scrollTo: (place: { scrollLeft: number, scrollTop: number }) => void }
export function scrollsDrawOnce(container: Element, table: () => ScrollableTable | null | undefined) {
  const onScroll = (event: Event) => {
    const grid = event.target as Element
    if (!(grid instanceof Element) || !grid.parentElement?.matches('.el-table-v2__main .el-table-v2__body')) return
    const widget = table()
    if (!widget) return
    widget.scrollTo({ scrollLeft: grid.scrollLeft, scrollTop: grid.scrollTop })
    event.stopPropagation()
  }
  container.addEventListener('scroll', onScroll, { capture: true, passive: true })
  return () => container.removeEventListener('scroll', onScroll, { capture: true })
}
