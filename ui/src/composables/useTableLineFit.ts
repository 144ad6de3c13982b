// Whether every text cell of a row list fits on one line of its column, told
// from the texts' widths in the cells' font on a canvas (no layout). Rows that
// all fit are of one known height, so the widget lays them out by index and
// measures none; a text that may wrap makes it measure the rows it draws, so
// a tall row is shown whole.

// The widget's cell padding, 8px a side, and a pixel more: the page may lay
// a text out a fraction wider than the canvas measures it.
const UNUSABLE_WIDTH = 17
// Enough for every distinct text of a large table; dropped whole past it.
const MAX_KEPT = 200000
// Characters no wider than the font's size: printable ASCII, CJK ideographs
// and full-width forms. A text of these whose length in font sizes fits
// needs no measure, which keeps a table of a hundred thousand rows cheap.
const NARROW_TEXT = /^[\x20-\x7e\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]*$/

export const cellText = (value: unknown) => (value === undefined || value === null ? '' : String(value))

interface LineMetrics { cellFont: string, fontSize: number, height: number }
interface FitColumn { dataKey: string, width: number }

export function useTableLineFit() {
  let context: CanvasRenderingContext2D | null = null
  let font = ''
  const widths = new Map<string, number>()

  function textWidth(text: string) {
    let width = widths.get(text)
    if (width === undefined) {
      width = (context as CanvasRenderingContext2D).measureText(text).width
      if (widths.size >= MAX_KEPT) widths.clear()
      widths.set(text, width)
    }
    return width
  }

  let size = 0
  function useFont(metrics: LineMetrics) {
    if (!context) context = document.createElement('canvas').getContext('2d')
    if (context && metrics.cellFont !== font) {
      font = metrics.cellFont
      size = metrics.fontSize
      context.font = font
      widths.clear()
    }
    return Boolean(context)
  }

  // An empty text takes no room; a whitespace break wraps only past it.
  function fits(value: unknown, width: number) {
    const text = cellText(value)
    if (!text) return true
    const room = width - UNUSABLE_WIDTH
    if (text.length * size <= room && (typeof value === 'number' || NARROW_TEXT.test(text))) return true
    // Too long to fit even at a quarter of the size a character: taken to
    // wrap unmeasured (the widget then measures the rows, as for any wrap).
    if ((text.length * size) / 4 > room) return false
    return textWidth(text) <= room
  }

  // `metrics` as oneLineMetrics gives them.
  return {
    text: (value: unknown, width: number, metrics: LineMetrics) => useFont(metrics) && fits(value, width),
    // `columns` are the data columns ({dataKey, width}).
    rows(rows: Record<string, unknown>[], columns: FitColumn[], metrics: LineMetrics) {
      if (!columns.length || !rows.length) return true
      if (!useFont(metrics)) return false
      for (const row of rows) {
        for (const column of columns) if (!fits(row[column.dataKey], column.width)) return false
      }
      return true
    }
  }
}

// The cells' font, and the height of a row of one line: its tallest cell
// (a line of text, a check box, a small button) and its bottom border, read
// from the page's style, which costs no layout. Null where the cells' text
// is spaced or transformed, which a canvas does not measure alike.
export function oneLineMetrics(element: Element, { selection, operations }: { selection: boolean, operations: boolean }): LineMetrics | null {
  const style = getComputedStyle(element)
  if (style.letterSpacing !== 'normal' || !['0px', 'normal'].includes(style.wordSpacing) || style.textTransform !== 'none') return null
  const size = parseFloat(style.getPropertyValue('--el-font-size-base')) || 14
  const cellFont = `${style.fontStyle} ${style.fontWeight} ${size}px ${style.fontFamily}`
  const pixels = (name: string, fallback: number) => parseFloat(style.getPropertyValue(name)) || fallback
  const parts = [lineHeight(style.lineHeight, size, cellFont)]
  if (selection) parts.push(pixels('--el-checkbox-height', 32))
  if (operations) parts.push(pixels('--el-component-size-small', 24))
  return { cellFont, fontSize: size, height: Math.ceil(Math.max(...parts)) + 1 }
}

// A "normal" line is as tall as the font's own box.
function lineHeight(value: string, size: number, cellFont: string) {
  if (value.endsWith('px')) return parseFloat(value)
  if (value !== 'normal' && Number(value)) return Number(value) * size
  const context = document.createElement('canvas').getContext('2d')
  if (!context) return size * 1.5
  context.font = cellFont
  const box = context.measureText('国Ag')
  return box.fontBoundingBoxAscent + box.fontBoundingBoxDescent || size * 1.5
}
