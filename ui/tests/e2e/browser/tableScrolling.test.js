import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite, fixturePage } from '../support/browserSuite.js'
import { waitFor } from '../support/ports.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'

const suite = browserSuite({ editor: distDir, page: fixturePage('library-controls') })

// In the page before its scripts. While `window.redraws` is a list, each
// element whose style is read (as a patch of its style does) and each
// element scrolled by a call is put in it.
// `gridOf(id)` gives the table's grid, the element that scrolls in it, its
// header and its drawn rows from the top down, with their cells' texts.
function inPage() {
  const style = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'style')
  Object.defineProperty(HTMLElement.prototype, 'style', { ...style, get() { window.redraws?.push(this); return style.get.call(this) } })
  const scroll = Element.prototype.scroll
  Element.prototype.scroll = function (...args) { window.redraws?.push(this); return scroll.apply(this, args) }
  window.gridOf = (id) => {
    const main = document.querySelector(`[data-component-id="${id}"] .el-table-v2__main`)
    const scroller = [...main.querySelectorAll('*')].find((element) => element.scrollHeight > element.clientHeight + 1)
    const rows = [...main.querySelectorAll('.el-table-v2__row')].sort((a, b) => a.offsetTop - b.offsetTop)
    const cells = (row) => [...row.querySelectorAll('.el-table-v2__row-cell')]
    const texts = (row) => cells(row).map((cell) => cell.textContent.trim())
    return { main, scroller, rows, cells, texts, header: main.querySelector('.el-table-v2__header-wrapper') }
  }
}

// The palette's table dropped on the window, without pagination (its 50
// rows in one scrolled list), with row numbers and the operation column, so
// its columns are wider than its box; switched as a user does in its editor.
async function scrolledTable() {
  const page = await openEditor(suite.browser, suite.urls.editor, { setUp: inPage })
  await page.setViewportSize({ width: 1280, height: 800 })
  await page.locator('.palette-item[data-component-name="table"]').dragTo(page.locator('.canvas-content'), { targetPosition: { x: 40, y: 40 } })
  await page.waitForFunction(() => window.store().canvasComponents.length === 1)
  const id = await page.evaluate(() => window.store().canvasComponents[0].id)
  await page.waitForSelector('.right-panel .tablestyle')
  for (const label of ['显示分页器', '显示行号', '显示操作列']) {
    const item = page.locator('.right-panel .tablestyle .el-form-item').filter({ has: page.locator('.el-form-item__label', { hasText: new RegExp(`^${label}$`) }) })
    await item.locator('.el-switch').first().click()
  }
  await page.waitForSelector(`[data-component-id="${id}"] .el-table-v2__header-cell[data-key="__operations"]`)
  await waitFor(() => page.evaluate((gridId) => window.store().canvasComponents[0].props.datas.showPagination === false && window.gridOf(gridId).scroller?.scrollHeight > 2000, id), { what: 'the 50 rows in one scrolled list' })
  const box = await page.locator(`[data-component-id="${id}"] .el-table-v2__main .el-table-v2__body`).boundingBox()
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  return { page, id }
}

// One wheel turn over the grid, waited for until the grid stands elsewhere.
async function wheel(page, id, deltaX, deltaY) {
  const before = await page.evaluate((gridId) => ({ left: window.gridOf(gridId).scroller.scrollLeft, top: window.gridOf(gridId).scroller.scrollTop }), id)
  await page.mouse.wheel(deltaX, deltaY)
  await waitFor(() => page.evaluate(([gridId, was]) => {
    const { scroller } = window.gridOf(gridId)
    return scroller.scrollLeft !== was.left || scroller.scrollTop !== was.top
  }, [id, before]), { what: `the grid moved by ${deltaX}, ${deltaY}` })
}

test('scrolled by the wheel, the table shows the rows in view whole and in order at every step, and draws no cell again of a row that stays in view', async () => {
  const { page, id } = await scrolledTable()
  // The third row checked: it keeps its check after leaving the view and coming back.
  await page.locator(`[data-component-id="${id}"] .el-table-v2__main .el-table-v2__row`).filter({ hasText: '2023-05-03用户3' }).locator('.el-checkbox').click()
  await page.waitForSelector(`[data-component-id="${id}"] .el-table-v2__main .el-table-v2__row .el-checkbox.is-checked`)
  const steps = [...Array(14).fill(137), ...Array(14).fill(-137)]
  for (const [step, delta] of steps.entries()) {
    await page.evaluate((gridId) => {
      const grid = window.gridOf(gridId)
      window.keptCells = new Map(grid.rows.flatMap((row) => grid.cells(row).map((cell) => [cell, row])))
      window.redraws = []
    }, id)
    await wheel(page, id, 0, delta)
    // The rows in view drawn for where the grid stands.
    const view = await waitFor(() => page.evaluate((gridId) => {
      const { scroller, rows, texts } = window.gridOf(gridId)
      const height = rows[0]?.offsetHeight
      const first = Math.floor(scroller.scrollTop / height)
      const last = Math.min(49, Math.floor((scroller.scrollTop + scroller.clientHeight - 1) / height))
      const numbers = rows.map((row) => Number(texts(row)[1]))
      const covered = numbers.includes(first + 1) && numbers.includes(last + 1)
      return covered && {
        rows: rows.map((row) => ({ top: row.offsetTop, height: row.offsetHeight, texts: texts(row), checked: row.querySelector('input').checked })),
        data: window.store().canvasComponents[0].props.datas.data.map((row) => [row.date, row.name, row.address]),
        redrawn: [...new Set(window.redraws.filter((made) => window.keptCells.has(made) && window.keptCells.get(made).isConnected).map((made) => window.gridOf(gridId).texts(window.keptCells.get(made))[1]))]
      }
    }, id), { what: `step ${step}: the rows in view drawn` })
    await page.evaluate(() => { window.redraws = null })
    view.rows.forEach((row, at) => {
      const index = Number(row.texts[1]) - 1
      assert.equal(row.top, index * row.height, `step ${step}: row ${index + 1} at its place`)
      if (at > 0) assert.equal(index, Number(view.rows[at - 1].texts[1]), `step ${step}: rows in order, none missing`)
      assert.deepEqual(row.texts.slice(2, 5), view.data[index], `step ${step}: row ${index + 1} shows its own data`)
      assert.equal(row.checked, index === 2, `step ${step}: row ${index + 1}'s check box`)
      assert.deepEqual(row.texts.slice(5), ['查看编辑删除'], `step ${step}: row ${index + 1}'s buttons`)
    })
    assert.deepEqual(view.redrawn, [], `step ${step}: rows that stayed in view, their cells drawn again`)
  }
  await page.close()
})

test('scrolled sideways by the wheel the header stays over its columns, and scrolled down it is not moved', async () => {
  const { page, id } = await scrolledTable()
  // Each header cell's left against the first drawn row's cell of that column.
  const misaligned = () => page.evaluate((gridId) => {
    const { main, rows, cells } = window.gridOf(gridId)
    const heads = [...main.querySelectorAll('.el-table-v2__header-cell')]
    return heads.map((head, at) => head.getBoundingClientRect().left - cells(rows[0])[at].getBoundingClientRect().left).filter((gap) => Math.abs(gap) > 0.5)
  }, id)
  await wheel(page, id, 120, 0)
  await waitFor(() => page.evaluate((gridId) => {
    const { scroller, header } = window.gridOf(gridId)
    return scroller.scrollLeft > 0 && header.scrollLeft === scroller.scrollLeft
  }, id), { what: 'the header scrolled with the grid' })
  assert.deepEqual(await misaligned(), [])
  await page.evaluate(() => { window.redraws = [] })
  for (let step = 0; step < 3; step++) await wheel(page, id, 0, 137)
  const headerMoves = await page.evaluate(() => window.redraws.filter((made) => made instanceof Element && made.matches('.el-table-v2__header-wrapper')).length)
  assert.equal(headerMoves, 0, 'the header scrolled on a vertical scroll')
  assert.deepEqual(await misaligned(), [])
  await page.close()
})

// Where a script (or a focused cell brought into view) puts the grid's window.
const PLACES = [
  { top: 800, left: 0 },
  { top: 1600, left: 120 },
  { top: 1737, left: 120 },
  { top: 0, left: 0 }
]

test('the grid put in place by a script is drawn once there, with its rows in order and the header over its columns', async () => {
  const { page, id } = await scrolledTable()
  for (const place of PLACES) {
    const drawn = await page.evaluate(([gridId, { top, left }]) => {
      const { scroller } = window.gridOf(gridId)
      window.redraws = []
      scroller.scrollTop = top
      scroller.scrollLeft = left
      return { top: scroller.scrollTop, left: scroller.scrollLeft }
    }, [id, place])
    const view = await waitFor(() => page.evaluate(([gridId, at]) => {
      const { main, scroller, rows, cells, texts, header } = window.gridOf(gridId)
      const height = rows[0]?.offsetHeight
      const first = Math.floor(at.top / height)
      const last = Math.min(49, Math.floor((at.top + scroller.clientHeight - 1) / height))
      const numbers = rows.map((row) => Number(texts(row)[1]))
      // The grid's inner box is given its style on each drawing of the grid.
      const draws = window.redraws.filter((made) => made === scroller.firstElementChild).length
      if (!draws || !numbers.includes(first + 1) || !numbers.includes(last + 1) || header.scrollLeft !== at.left) return null
      const heads = [...main.querySelectorAll('.el-table-v2__header-cell')]
      return {
        numbers,
        misaligned: heads.map((head, column) => head.getBoundingClientRect().left - cells(rows[0])[column].getBoundingClientRect().left).filter((gap) => Math.abs(gap) > 0.5),
        draws
      }
    }, [id, drawn]), { what: `the grid drawn at ${place.top}, ${place.left}` })
    await page.evaluate(() => { window.redraws = null })
    view.numbers.forEach((number, at) => { if (at > 0) assert.equal(number, view.numbers[at - 1] + 1, `at ${place.top}: rows in order, none missing`) })
    assert.deepEqual(view.misaligned, [], `at ${place.top}, ${place.left}: the header over its columns`)
    assert.equal(view.draws, 1, `at ${place.top}, ${place.left}: the grid's drawings`)
  }
  await page.close()
})

// In the page: the table's rows drawn in its middle and left parts, from the
// top down, with their places in the view and whether a cell's text is cut off.
function partsInPage() {
  const table = document.querySelector('.box-table .el-table-v2')
  const scroller = [...table.querySelectorAll('.el-table-v2__main *')].find((element) => element.scrollHeight > element.clientHeight + 1)
  const body = scroller.getBoundingClientRect()
  const part = (name) => {
    const drawn = [...table.querySelectorAll(`.el-table-v2__${name} .el-table-v2__row`)].map((row) => {
      const box = row.getBoundingClientRect()
      return {
        // The rows are keyed by their ids, r0, r1, ...
        index: Number(row.getAttribute('rowkey').slice(1)),
        top: box.top - body.top,
        bottom: box.bottom - body.top,
        cut: [...row.querySelectorAll('.el-table-v2__row-cell')].some((cell) => cell.scrollHeight > cell.clientHeight + 1)
      }
    })
    return drawn.sort((a, b) => a.top - b.top)
  }
  return { top: scroller.scrollTop, height: scroller.clientHeight, end: scroller.scrollHeight, main: part('main'), left: part('left') }
}

// Why the drawn rows of a part are not the rows in view in order, each at
// its height against the last (no overlap, no gap), or null when they are.
function misdrawn(rows, view, heightOf) {
  const inView = rows.filter((row) => row.bottom > 0 && row.top < view.height)
  if (!inView.length || inView[0].top > 0.5 || inView.at(-1).bottom < view.height - 0.5) return `rows ${inView.map((row) => row.index)} leave part of the view empty`
  for (const [at, { index, ...row }] of inView.entries()) {
    if (row.cut) return `row ${index} is cut off`
    if (row.bottom - row.top !== heightOf(index)) return `row ${index} is ${row.bottom - row.top} px high`
    const before = inView[at - 1]
    if (before && before.index !== index - 1) return `row ${index} follows row ${before.index}`
    if (before && Math.abs(row.top - before.bottom) > 0.5) return `row ${index} starts ${row.top - before.bottom} px from the one above`
  }
  return null
}

const LONG = '很长的名字很长的名字'

test('rows that wrap to different heights, scrolled down and back and jumped to either end, are drawn in order at their heights, also with the wrapping column pinned', async () => {
  // Every ninth name wraps, in turn to one of three lengths; the rest are one line.
  const kindOf = (index) => (index % 9 === 4 ? 1 + (Math.floor(index / 9) % 3) : 0)
  const cases = [{ what: 'no column pinned' }, { what: 'the name pinned left', fixed: 'left' }]
  for (const { what, fixed } of cases) {
    const page = await suite.browser.newPage()
    await page.goto(suite.urls.page + '/')
    await page.waitForFunction(() => window.harness)
    const columns = [{ key: 'name', dataKey: 'name', title: '名称', width: 150, ...(fixed ? { fixed } : {}) }, { key: 'city', dataKey: 'city', title: '城市', width: 150 }]
    await page.evaluate((datas) => window.harness.place('table', datas, { width: 700, height: 500 }), { showPagination: false, showSelection: true, fixed: true, columns, data: [] })
    await page.waitForSelector('.box-table .el-table-v2')
    const names = Array.from({ length: 3000 }, (_, i) => `行${i}${LONG.repeat(2 * kindOf(i))}`)
    await page.evaluate((list) => window.OrvaneAPI.getComponent('ov-table-0').setData(list.map((name, i) => ({ id: `r${i}`, name, city: `城市${i % 7}` }))), names)
    await page.waitForSelector('.box-table .table-cell-text')
    // Each kind's height, taken from the first of its rows drawn whole.
    const heights = new Map([[0, 50]])
    const heightOf = (index) => heights.get(kindOf(index))
    const drawnRight = (where) => waitFor(async () => {
      const view = await page.evaluate(partsInPage)
      for (const row of view[fixed ? 'left' : 'main']) if (!row.cut && !heights.has(kindOf(row.index))) heights.set(kindOf(row.index), row.bottom - row.top)
      const wrong = misdrawn(view.main, view, heightOf) || (fixed && misdrawn(view.left, view, heightOf))
      if (wrong) throw new Error(wrong)
      return view
    }, { what: `${what}, ${where}: the rows in view drawn in order at their heights` })

    await drawnRight('at the top')
    const body = await page.locator('.box-table .el-table-v2__main .el-table-v2__body').boundingBox()
    await page.mouse.move(body.x + body.width / 2, body.y + body.height / 2)
    for (const delta of [...Array(12).fill(173), ...Array(12).fill(-173)]) {
      const was = (await page.evaluate(partsInPage)).top
      await page.mouse.wheel(0, delta)
      await waitFor(async () => (await page.evaluate(partsInPage)).top !== was, { what: `${what}: the grid moved by ${delta}` })
      await drawnRight(`scrolled by ${delta} from ${was}`)
    }
    assert.equal((await page.evaluate(partsInPage)).top, 0, `${what}: back at the top`)
    for (const [index, where] of [[2999, 'jumped to the last row'], [1500, 'jumped to the middle'], [0, 'jumped to the first row']]) {
      await page.evaluate((row) => window.OrvaneAPI.getComponent('ov-table-0').scrollToRow(row), index)
      await waitFor(async () => {
        const view = await page.evaluate(partsInPage)
        return view.main.some((row) => row.index === index && row.top >= -0.5 && row.top < view.height)
      }, { what: `${what}: row ${index} in view` })
      const view = await drawnRight(where)
      if (index === 2999) assert.ok(Math.abs(view.top + view.height - view.end) <= 1, `${what}: at the far end the grid stands at its bottom`)
    }
    assert.equal(heights.size, 4, `${what}: rows of each height drawn (${[...heights]})`)
    assert.ok(heights.get(1) > 50 && heights.get(2) > heights.get(1) && heights.get(3) > heights.get(2), `${what}: the longer a name the taller its row (${[...heights]})`)
    assert.deepEqual(page.consoleErrors, [], what)
    await page.close()
  }
})
