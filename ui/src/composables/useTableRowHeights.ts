// The heights of the virtualized table's rows, where the widget measures
// them (rows whose text may wrap): what of its measuring reaches the widget,
// and a jump to a row that lands once the rows it drew are measured.
import { defineComponent, type PropType, type SetupContext, type VNode } from 'vue'
import { ElTableV2 } from 'element-plus'

// A row the widget measures reports its height once mounted, and the widget
// then draws every row again (its grids and itself, a second full drawing in
// the frame), also when the height is the estimate the grid already laid the
// row out at, as it is for every row of one line. Such a report is kept from
// it here: the grid takes the estimate for a row it was told nothing of, so
// the row stands where it would. Once rows as tall as the table are told, the
// pinned columns' parts (as high as the told rows, at most the table) are
// whole. A height that differs from what the grid holds goes on, and `told`
// hears of it.
type HeightReport = { rowKey: unknown, height: number, rowIndex: number }
type ReportHeight = (report: HeightReport, side?: unknown) => void
interface LaidOut { estimatedRowHeight?: number, height: number }

function reportsOnlyNewHeights(table: LaidOut, told: () => void) {
  // Per part of the grid (main, left, right): the heights it was told by row.
  const heightsOf = new Map<unknown, Map<unknown, number>>()
  const counted = new Set<unknown>()
  let toldHeight = 0
  let widgetReport: ReportHeight | null = null
  let passed: ReportHeight | null = null
  return (report: ReportHeight) => {
    if (report === widgetReport && passed) return passed
    widgetReport = report
    passed = (row, side) => {
      const part = side || 'main'
      let heights = heightsOf.get(part)
      if (!heights) heightsOf.set(part, (heights = new Map()))
      const known = heights.get(row.rowKey)
      if (known === row.height || (known === undefined && row.height === table.estimatedRowHeight && toldHeight >= table.height)) return
      if (!counted.has(row.rowKey)) {
        counted.add(row.rowKey)
        toldHeight += row.height
      }
      heights.set(row.rowKey, row.height)
      report(row, side)
      told()
    }
    return passed
  }
}

type RowSlot = (props: object) => VNode | null | undefined
type PartSlots = { row?: RowSlot }

// The widget's drawing with each part's row slot handing its rows the report
// above in place of the widget's own. The parts share one slot object.
function withRowReports(root: VNode, onlyNew: (report: ReportHeight) => ReportHeight) {
  const done = new Set<PartSlots>()
  for (const part of Array.isArray(root.children) ? root.children : []) {
    const slots = part && typeof part === 'object' && !Array.isArray(part) ? (part as VNode).children as PartSlots | null : null
    if (!slots || typeof slots !== 'object' || Array.isArray(slots) || typeof slots.row !== 'function' || done.has(slots)) continue
    done.add(slots)
    const row = slots.row
    slots.row = (props) => {
      const node = row(props)
      const report = node?.props?.onRowHeightChange
      if (node?.props && typeof report === 'function') node.props.onRowHeightChange = onlyNew(report)
      return node
    }
  }
  return root
}

// Element Plus's virtualized table, the same in all it offers (props, slots,
// the methods its ref exposes), whose measured rows report only new heights;
// `onHeightTold` is called as the grid is told one, which it takes in a timer
// of its own set then.
type TableSetup = (props: LaidOut, context: SetupContext) => () => VNode
export const MeasuredRowsTable = defineComponent({
  name: 'MeasuredRowsTable',
  props: { ...ElTableV2.props, onHeightTold: { type: Function as PropType<() => void>, default: undefined } },
  setup(props, context) {
    const draw = (ElTableV2 as unknown as { setup: TableSetup }).setup(props as LaidOut, context)
    const onlyNew = reportsOnlyNewHeights(props as LaidOut, () => (props as { onHeightTold?: () => void }).onHeightTold?.())
    return () => withRowReports(draw(), onlyNew)
  }
})

// A jump to a row lands where the grid's estimates put it; rows drawn there
// for the first time and taller than the estimate push the row on, out of
// view at the far end. The rows a jump draws are measured before the task
// ends; when a height was told, the jump is made again once the grid has
// taken it (a timer set after the grid's), until a jump tells none.
// `table` gives the widget as it stands; `heightTold` is the table's
// `onHeightTold`.
const JUMP_TURNS = 20
type JumpingTable = { scrollToRow: (index: number) => void }
export function rowJumps(table: () => JumpingTable | null | undefined) {
  let row = -1
  let told = false
  let turns = 0
  let timer: ReturnType<typeof setTimeout> | undefined
  const turn = () => {
    told = false
    table()?.scrollToRow(row)
    timer = setTimeout(() => {
      timer = told && ++turns < JUMP_TURNS ? setTimeout(turn) : undefined
    })
  }
  const stop = () => clearTimeout(timer)
  return {
    jump(index: number) {
      stop()
      row = index
      turns = 0
      turn()
    },
    heightTold() { told = true },
    stop
  }
}
