// What the table benchmarks measure, whichever page they drive (headless
// Chromium or the real program's window): the frames of a scroll of the
// element that scrolls, and the plain list that is their baseline. The page
// functions are self-contained: they are sent to the page as text.

export const FRAME_BUDGET_MS = 1000 / 60
export const SCROLL_FRAMES = 120

export const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]
}
export const median = (values) => percentile(values, 0.5)

// The table as placed: the plain list draws its columns alike.
export const TABLE_COLUMNS = ['name', 'city', 'amount', 'date'].map((key) => ({ key, dataKey: key, title: key, width: 150 }))
export const TABLE_DATAS = { showPagination: false, showSelection: true, fixed: true, columns: TABLE_COLUMNS, data: [] }

// In the page: gives the table of that name or id `count` rows through its
// host interface, the row at `wrapAt` (if any) with a name that wraps;
// resolves to the time until its first row is drawn.
export function fillTableInPage([table, count, wrapAt = -1]) {
  return new Promise((resolve) => {
    const rows = Array.from({ length: count }, (_, i) => ({ id: `r${i}`, name: i === wrapAt ? '很长的名字'.repeat(8) : `行${i}`, city: `城市${i % 97}`, amount: i * 3, date: '2024-01-01' }))
    const t0 = performance.now()
    window.OrvaneAPI.getComponent(table).setData(rows)
    const check = () => (document.querySelector('.table-component .table-cell-text') ? resolve(performance.now() - t0) : requestAnimationFrame(check))
    check()
  })
}

// In the page: scrolls the first of the elements matching `within` that
// scrolls (the table's grid window has its overflow hidden, the widget
// drawing its own scroll bar) by 137 px a frame, turning back at either end;
// only frames that moved count, so idle frames never enter the figure.
// Resolves to the intervals of the frames that moved.
export function scrollInPage([within, frames]) {
  return new Promise((resolve, reject) => {
    const scroller = [...document.querySelectorAll(within)].find((element) => element.scrollHeight > element.clientHeight + 1)
    if (!scroller) return reject(new Error(`none of ${within} scrolls`))
    const stamps = []
    const tops = []
    let step = 137
    const tick = (t) => {
      stamps.push(t)
      tops.push(scroller.scrollTop)
      if (stamps.length > frames) {
        const moved = []
        for (let i = 1; i < stamps.length; i++) if (tops[i] !== tops[i - 1]) moved.push(stamps[i] - stamps[i - 1])
        return resolve(moved)
      }
      const top = scroller.scrollTop
      if (top + step + scroller.clientHeight > scroller.scrollHeight || top + step < 0) step = -step
      scroller.scrollTop = top + step
      requestAnimationFrame(tick)
    }
    requestAnimationFrame(tick)
  })
}

// In the page: the baseline, a plain list of 2,000 rows of the table's look
// (a check box and four text cells a row, 50 px rows) in a box of the same
// size, placed first in the body; `place` is more of the box's style.
export function plainListInPage(place) {
  const box = document.createElement('div')
  box.className = 'plain-list'
  box.style.cssText = `width: 800px; height: 550px; overflow: auto; margin: 20px; font: 14px sans-serif; color: #606266; ${place}`
  const cell = 'display: inline-flex; align-items: center; width: 150px; height: 100%; padding: 0 8px; box-sizing: border-box; overflow: hidden'
  let html = ''
  for (let i = 0; i < 2000; i++) {
    html += '<div style="display: flex; height: 50px; border-bottom: 1px solid #ebeef5; box-sizing: border-box">' +
      `<div style="${cell}; width: 50px; justify-content: center"><input type="checkbox"></div>` +
      `<div style="${cell}"><span>行${i}</span></div><div style="${cell}"><span>城市${i % 97}</span></div>` +
      `<div style="${cell}"><span>${i * 3}</span></div><div style="${cell}"><span>2024-01-01</span></div></div>`
  }
  box.innerHTML = html
  document.body.prepend(box)
}

// The frame intervals' figures; fewer than nine in ten frames moved means the
// scroll did not take.
export function frameFigures(moved) {
  if (moved.length < SCROLL_FRAMES * 0.9) throw new Error(`only ${moved.length} of ${SCROLL_FRAMES} frames moved`)
  return { median: median(moved), p95: percentile(moved, 0.95) }
}

// "median ms (lowest–highest)" of one figure over runs.
export function spread(list, key) {
  const values = list.map((r) => r[key])
  return `${median(values).toFixed(1)} ms (${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)})`
}
