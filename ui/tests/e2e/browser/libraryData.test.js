import { test } from 'node:test'
import assert from 'node:assert/strict'
import { browserSuite, fixturePage } from '../support/browserSuite.js'
import { waitFor } from '../support/ports.js'
import { distDir } from '../support/paths.js'
import { openEditor } from '../support/editor.js'

const suite = browserSuite({ page: fixturePage('library-controls'), editor: distDir })

async function pageWith(folder, datas, size) {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness)
  await page.evaluate(([f, d, s]) => window.harness.place(f, d, s), [folder, datas, size])
  await page.waitForSelector(`.box-${folder} > *`)
  return page
}

const TABLE_SIZE = { width: 700, height: 500 }

// The editor with one palette tile dropped on the window and its property editor shown.
async function editorWithTile(name, editorClass) {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.setViewportSize({ width: 1050, height: 800 })
  await page.locator(`.palette-item[data-component-name="${name}"]`).dragTo(page.locator('.canvas-content'), { targetPosition: { x: 40, y: 40 } })
  await page.waitForSelector(`.right-panel .${editorClass}`)
  return page
}

test('a table placed with rows draws them without drawing its empty state first, and warns of nothing', async () => {
  const page = await suite.browser.newPage()
  const warnings = []
  page.on('console', (message) => { if (message.type() === 'warning' || /deprecated/.test(message.text())) warnings.push(message.text()) })
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness)
  await page.evaluate((size) => {
    window.emptySeen = false
    new MutationObserver(() => { if (document.querySelector('.box-table .el-table-v2__empty')) window.emptySeen = true }).observe(document.body, { childList: true, subtree: true })
    const data = Array.from({ length: 3 }, (_, i) => ({ id: `r${i}`, name: `行${i}` }))
    const columns = [{ key: 'name', dataKey: 'name', title: '名称', width: 200 }]
    window.harness.place('table', { showPagination: true, small: true, showToolbar: true, columns, data }, size)
  }, TABLE_SIZE)
  await waitFor(() => page.evaluate(() => document.querySelectorAll('.box-table .table-cell-text').length > 0), { what: 'rows drawn' })
  assert.equal(await page.evaluate(() => window.emptySeen), false)
  assert.ok(await page.evaluate(() => document.querySelector('.box-table .el-pagination--small')), 'the small pagination')
  assert.deepEqual(warnings, [])
  await page.close()
})

const PAGED_TABLE = {
  showPagination: true, small: true, showToolbar: true, showSelection: true, pageSize: 10, pageSizes: [5, 10, 20],
  paginationLayout: 'total, sizes, prev, pager, next', columns: [{ key: 'name', dataKey: 'name', title: '名称', width: 200 }],
  data: Array.from({ length: 45 }, (_, i) => ({ id: `r${i}`, name: `行${i}` }))
}

// A host may scroll the table in the turn that placed it, before the table is built.
test('a table comes in two turns: toolbar and pagination in the one that places it, the table itself once its box is laid out', async () => {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness)
  const inPlacingTurn = await page.evaluate(async ([datas, size]) => {
    window.harness.place('table', datas, size)
    await new Promise((resolve) => queueMicrotask(resolve))
    const box = document.querySelector('.box-table')
    window.OrvaneAPI.getComponent('ov-table-0').scrollToRow(19)
    return { toolbar: Boolean(box.querySelector('.table-toolbar')), pagination: Boolean(box.querySelector('.el-pagination')), table: Boolean(box.querySelector('.el-table-v2')) }
  }, [{ ...PAGED_TABLE, pageSize: 20 }, TABLE_SIZE])
  assert.deepEqual(inPlacingTurn, { toolbar: true, pagination: true, table: false })
  await waitFor(() => page.evaluate(() => [...document.querySelectorAll('.box-table .table-cell-text')].some((cell) => cell.textContent === '行19')), { what: 'row 19 drawn' })
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('.box-table .table-cell-text')].some((cell) => cell.textContent === '行0')), false)
  const width = await page.evaluate(() => document.querySelector('.box-table .el-table-v2').getBoundingClientRect().width)
  assert.equal(width, TABLE_SIZE.width)
  await page.close()
})

// An engine without ResizeObserver gives the table no notice of its box.
test('without ResizeObserver the table is drawn at its box\'s size, in both sizing modes, with no page error', async () => {
  const modes = [['fixed size (the defaults)', { fixed: true, width: '100%', height: '100%' }], ['automatic size', { fixed: false, width: '', height: '' }]]
  for (const [mode, sizing] of modes) {
    const page = await suite.browser.newPage()
    const errors = []
    page.on('pageerror', (error) => errors.push(error.message))
    await page.addInitScript(() => { delete window.ResizeObserver })
    await page.goto(suite.urls.page + '/')
    await page.waitForFunction(() => window.harness)
    assert.equal(await page.evaluate(() => typeof window.ResizeObserver), 'undefined', mode)
    await page.evaluate(([datas, size]) => window.harness.place('table', datas, size), [{ ...PAGED_TABLE, ...sizing }, TABLE_SIZE])
    await waitFor(() => page.evaluate(() => [...document.querySelectorAll('.box-table .table-cell-text')].some((cell) => cell.textContent === '行0')), { what: `row 0 drawn, ${mode}` })
    const width = await page.evaluate(() => document.querySelector('.box-table .el-table-v2').getBoundingClientRect().width)
    assert.equal(width, TABLE_SIZE.width, mode)
    assert.deepEqual(errors, [], mode)
    await page.close()
  }
})

// The page-size select is built the first time it is opened; until then the
// pagination holds no dropdown of it.
test('the page size is chosen from the pagination by pointer and by keyboard, its dropdown built when first opened', async () => {
  const ROADS = [
    ['pointer', (page) => page.click('.box-table .el-pagination__sizes .el-select__wrapper')],
    ['keyboard', async (page) => { await page.focus('.box-table .el-pagination__sizes input'); await page.keyboard.press('Enter') }]
  ]
  for (const [road, open] of ROADS) {
    const page = await pageWith('table', PAGED_TABLE, TABLE_SIZE)
    await page.waitForSelector('.box-table .el-pagination__sizes .el-select__placeholder')
    const dropdowns = () => page.evaluate(() => document.querySelectorAll('.el-select-dropdown').length)
    assert.equal(await dropdowns(), 0, road)
    assert.equal(await page.textContent('.box-table .el-pagination__sizes .el-select__placeholder'), '10/page', road)
    await open(page)
    const option = page.locator('.el-select-dropdown__item', { hasText: '20/page' })
    await option.waitFor({ state: 'visible' })
    if (road === 'pointer') await option.click()
    else {
      await page.keyboard.press('ArrowDown')
      await page.keyboard.press('Enter')
    }
    await waitFor(async () => (await page.evaluate(() => window.harness.eventData())).some((event) => event.data.event === 'pageSizeChange'), { what: `pageSizeChange by ${road}` })
    const change = (await page.evaluate(() => window.harness.eventData())).find((event) => event.data.event === 'pageSizeChange').data
    assert.deepEqual([change.pageSize, change.currentPage], [20, 1], road)
    await waitFor(async () => (await page.textContent('.box-table .el-pagination__sizes .el-select__placeholder')) === '20/page', { what: `20/page shown after ${road}` })
    assert.equal(await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').getTotalPages()), 3, road)
    assert.equal(await page.locator('.box-table .el-pager .number').count(), 3, road)
    await page.close()
  }
})

test('a table of 100,000 host rows keeps a few dozen in the DOM and scrolls to row 90000', async () => {
  const page = await pageWith('table', { showPagination: false, fixed: true, data: [], columns: [{ key: 'name', dataKey: 'name', title: '名称', width: 200 }] }, TABLE_SIZE)
  await page.evaluate(() => {
    const rows = Array.from({ length: 100000 }, (_, i) => ({ id: `r${i}`, name: `行${i}` }))
    window.OrvaneAPI.getComponent('ov-table-0').setData(rows)
  })
  await page.waitForSelector('.box-table .el-table-v2__row')
  const rowCount = () => page.evaluate(() => document.querySelectorAll('.box-table .el-table-v2__row').length)
  const count = await rowCount()
  assert.ok(count > 0 && count < 60, `${count} rows in the DOM`)
  assert.equal(await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').getTotalItems()), 100000)

  await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').scrollToRow(90000))
  await waitFor(() => page.evaluate(() => [...document.querySelectorAll('.box-table .table-cell-text')].some((cell) => cell.textContent === '行90000')), { what: 'row 90000 drawn' })
  assert.ok(await rowCount() < 60)
  await page.close()
})

// Each drawn row: its height, and whether any of its cells' content is cut off.
const drawnRows = (page) => page.evaluate(() =>
  [...document.querySelectorAll('.box-table .el-table-v2__main .el-table-v2__row')].map((row) => ({
    name: row.querySelector('.table-cell-text')?.textContent,
    height: row.getBoundingClientRect().height,
    cut: [...row.querySelectorAll('.el-table-v2__row-cell')].some((cell) => cell.scrollHeight > cell.clientHeight + 1)
  })))

test('rows of one line take the row height, a row whose text wraps grows to show it whole, also when a host lengthens a row scrolled to', async () => {
  const long = '很长的名字'.repeat(8)
  const cases = [
    { what: 'one line each, row height 50', datas: { rowHeight: 50 }, longAt: -1, height: 50 },
    { what: 'one line each, row height 64, with row numbers and operations', datas: { rowHeight: 64, showIndex: true, showOperationColumn: true }, longAt: -1, height: 64 },
    { what: 'a long name in row 3', datas: { rowHeight: 50 }, longAt: 3, height: 50 },
    { what: 'a long name in row 3 of rows without ids', datas: { rowHeight: 50 }, longAt: 3, height: 50, withoutIds: true },
    { what: 'a row height below a check box', datas: { rowHeight: 10 }, longAt: -1, height: null }
  ]
  const columns = ['name', 'city'].map((key) => ({ key, dataKey: key, title: key, width: 150 }))
  for (const { what, datas, longAt, height, withoutIds } of cases) {
    const page = await pageWith('table', { showPagination: false, showSelection: true, fixed: true, columns, data: [], ...datas }, TABLE_SIZE)
    await page.evaluate(([at, text, keyed]) => window.OrvaneAPI.getComponent('ov-table-0').setData(
      Array.from({ length: 200 }, (_, i) => ({ ...(keyed ? { id: `r${i}` } : {}), name: i === at ? text : `行${i}`, city: `城市${i % 7}` }))), [longAt, long, !withoutIds])
    await page.waitForSelector('.box-table .table-cell-text')
    await waitFor(async () => (await drawnRows(page)).length > 3 && (await drawnRows(page)).every((row) => !row.cut), { what: `no row cut off, ${what}` })
    for (const row of await drawnRows(page)) {
      if (row.name === long) assert.ok(row.height > 2 * 50, `${what}: the long row is ${row.height} px`)
      else if (height) assert.equal(row.height, height, `${what}: ${row.name}`)
    }
    assert.deepEqual(page.consoleErrors, [], what)
    await page.close()
  }

  // A host lengthens a row the user has scrolled to: the place is kept.
  const page = await pageWith('table', { showPagination: false, showSelection: true, fixed: true, columns, data: [] }, TABLE_SIZE)
  await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').setData(Array.from({ length: 200 }, (_, i) => ({ id: `r${i}`, name: `行${i}`, city: '城市' }))))
  await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').scrollToRow(120))
  await waitFor(async () => (await drawnRows(page)).some((row) => row.name === '行120'), { what: 'row 120 drawn' })
  const shown = (await drawnRows(page)).map((row) => row.name)
  const target = Number(shown[Math.floor(shown.length / 2)].slice(1))
  await page.evaluate(([index, text]) => window.OrvaneAPI.getComponent('ov-table-0').updateRow(index, { name: text }), [target, long])
  await waitFor(async () => (await drawnRows(page)).some((row) => row.name === long && row.height > 2 * 50 && !row.cut), { what: 'the lengthened row grown' })
  assert.ok((await drawnRows(page)).some((row) => row.name === '行120'), 'still scrolled to row 120')
  assert.deepEqual(page.consoleErrors, [])
  await page.close()
})

test('columns pinned to a side are drawn in that side\'s part, leave boxes of their width in the middle, and scroll with the grid', async () => {
  const columns = [
    { key: 'name', dataKey: 'name', title: '名称', width: 150, fixed: 'left' },
    { key: 'city', dataKey: 'city', title: '城市', width: 400, align: 'right' },
    { key: 'amount', dataKey: 'amount', title: '数量', width: 300, fixed: 'right' }
  ]
  const data = Array.from({ length: 200 }, (_, i) => ({ id: `r${i}`, name: `行${i}`, city: `城市${i}`, amount: i }))
  const page = await pageWith('table', { showPagination: false, showSelection: true, columns, data }, TABLE_SIZE)
  await page.waitForSelector('.box-table .el-table-v2__left .el-table-v2__row')
  // Each part's row 20 once the grid's window is put at its top.
  const row20 = () => page.evaluate(() => {
    const part = (name) => {
      const row = [...document.querySelectorAll(`.box-table .el-table-v2__${name} .el-table-v2__row`)].find((each) => each.offsetTop === 1000)
      return row && [...row.children].map((cell) => [cell.classList.contains('el-table-v2__row-cell--placeholder') ? 'box' : 'cell', cell.offsetWidth, cell.textContent, cell.classList.contains('is-align-right')])
    }
    return { main: part('main'), left: part('left'), right: part('right') }
  })
  await page.evaluate(() => { [...document.querySelectorAll('.box-table .el-table-v2__main *')].find((each) => each.scrollHeight > each.clientHeight + 1).scrollTop = 1000 })
  const parts = await waitFor(async () => {
    const found = await row20()
    return found.main && found.left && found.right && found
  }, { what: 'row 20 drawn in the three parts' })
  assert.deepEqual(parts.main, [['box', 150, '', false], ['cell', 50, '', false], ['cell', 400, '城市20', true], ['box', 300, '', false]])
  assert.deepEqual(parts.left, [['cell', 150, '行20', false]])
  assert.deepEqual(parts.right, [['cell', 300, '20', false]])
  const tops = await page.evaluate(() => ['main', 'left', 'right'].map((name) => [...document.querySelectorAll(`.box-table .el-table-v2__${name} *`)].find((each) => each.scrollHeight > each.clientHeight + 1).scrollTop))
  assert.deepEqual(tops, [1000, 1000, 1000])
  await page.close()
})

test('checking a row shows at once and reports its data index', async () => {
  const columns = ['date', 'name'].map((key) => ({ key, dataKey: key, title: key, width: 150 }))
  const page = await pageWith('table', { showPagination: false, showSelection: true, enableSelectAll: true, selectMode: 'multiple', fixed: true, columns }, TABLE_SIZE)
  await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').setData(Array.from({ length: 30 }, (_, i) => ({ id: `r${i}`, date: '2024-01-01', name: `n${i}` }))))
  await page.waitForSelector('.box-table .el-table-v2__row .el-checkbox')
  await page.click('.box-table .el-table-v2__row:nth-of-type(2) .el-checkbox')
  await waitFor(() => page.evaluate(() => document.querySelectorAll('.box-table .el-table-v2__row .el-checkbox.is-checked').length === 1), { what: 'one row checked' })
  await page.waitForSelector('.box-table .el-table-v2__header-row .el-checkbox__input.is-indeterminate')
  await page.click('.box-table .el-table-v2__row:nth-of-type(3) .table-cell-text')
  await waitFor(async () => (await page.evaluate(() => window.harness.eventData())).some((event) => event.data.event === 'rowClick'), { what: 'rowClick' })
  const events = await page.evaluate(() => window.harness.eventData())
  const selection = events.find((event) => event.data.event === 'selectionChange').data
  assert.equal(selection.checked, true)
  const click = events.find((event) => event.data.event === 'rowClick').data
  assert.equal(click.dataIndex, click.rowIndex)
  assert.equal(click.row.id, `r${click.dataIndex}`)
  await page.close()
})

// One name wraps, so the widget measures the rows it draws.
test('rows without ids, from the design and from a host, are checked one at a time, each on its own', async () => {
  const columns = [{ key: 'name', dataKey: 'name', title: 'name', width: 150 }]
  const rows = Array.from({ length: 6 }, (_, i) => ({ name: i === 4 ? '很长的名字'.repeat(8) : `n${i}` }))
  const sources = [
    ['the design', { data: rows }, async () => {}],
    ['a host', { data: [] }, (page) => page.evaluate((list) => window.OrvaneAPI.getComponent('ov-table-0').setData(list), rows)]
  ]
  const drawnChecked = (page) => page.evaluate(() => [...document.querySelectorAll('.box-table .el-table-v2__row')]
    .filter((row) => row.querySelector('input').checked).map((row) => row.querySelector('.table-cell-text').textContent))
  for (const [source, datas, fill] of sources) {
    const page = await pageWith('table', { showPagination: false, showSelection: true, selectMode: 'multiple', fixed: true, columns, ...datas }, TABLE_SIZE)
    await fill(page)
    await page.waitForSelector('.box-table .el-table-v2__row .el-checkbox')
    await page.click('.box-table .el-table-v2__row:nth-of-type(3) .el-checkbox')
    await waitFor(async () => (await drawnChecked(page)).length > 0, { what: `a row drawn checked, rows from ${source}` })
    assert.deepEqual(await drawnChecked(page), ['n2'], source)
    const held = await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').getSelectedRows().map((row) => row.name))
    assert.deepEqual(held, ['n2'], source)
    assert.deepEqual(page.consoleErrors, [], source)
    await page.close()
  }
})

test('in single mode the rows\' check boxes show only the row the table holds checked, by pointer and by keyboard', async () => {
  const columns = [{ key: 'name', dataKey: 'name', title: 'name', width: 150 }]
  const page = await pageWith('table', { showPagination: false, showSelection: true, selectMode: 'single', fixed: true, columns }, TABLE_SIZE)
  await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').setData(Array.from({ length: 5 }, (_, i) => ({ id: `r${i}`, name: `n${i}` }))))
  await page.waitForSelector('.box-table .el-table-v2__row .el-checkbox')
  const box = (n) => `.box-table .el-table-v2__row:nth-of-type(${n}) .el-checkbox`
  const drawnChecked = () => page.evaluate(() => [...document.querySelectorAll('.box-table .el-table-v2__row')]
    .filter((row) => row.querySelector('.el-checkbox.is-checked') && row.querySelector('input').checked).map((row) => row.querySelector('.table-cell-text').textContent))
  const steps = [
    ['click row 2', () => page.click(box(2)), ['n1']],
    ['click row 3', () => page.click(box(3)), ['n2']],
    ['space on row 3', async () => { await page.focus(`${box(3)} input`); await page.keyboard.press('Space') }, []],
    ['click row 1', () => page.click(box(1)), ['n0']]
  ]
  for (const [what, act, checked] of steps) {
    await act()
    await waitFor(async () => JSON.stringify(await drawnChecked()) === JSON.stringify(checked), { what: `${checked} drawn checked after ${what}` })
    const held = await page.evaluate(() => window.OrvaneAPI.getComponent('ov-table-0').getSelectedRows().map((row) => row.name))
    assert.deepEqual(held, checked, what)
    const inputs = await page.evaluate(() => [...document.querySelectorAll('.box-table .el-table-v2__row input')].filter((input) => input.checked).length)
    assert.equal(inputs, checked.length, `${what}: no box left checked that the table does not hold`)
  }
  await page.close()
})

const TREE = {
  nodeKey: 'id', showCheckbox: true, showBadge: true, indent: 20, expandOnClickNode: true, height: '100%',
  treeData: [
    { id: '1', label: '根目录', children: [{ id: '1-1', label: '文档', children: [{ id: '1-1-1', label: '用户手册.pdf' }] }, { id: '1-2', label: '图片' }] },
    { id: '2', label: '回收站' }
  ]
}
const visibleLabels = (page) => page.evaluate(() =>
  [...document.querySelectorAll('.box-tree .el-tree-node')].filter((node) => node.offsetParent !== null).map((node) => node.querySelector(':scope > .el-tree-node__content .node-label').textContent))

test('the tree sends its click, expand and check events with keys, and filters down to a grandchild', async () => {
  const page = await pageWith('tree', TREE, { width: 300, height: 300 })
  await page.click('.box-tree .node-label >> text=根目录')
  await waitFor(async () => (await page.evaluate(() => window.harness.events())).includes('node-expand'), { what: 'node-expand' })
  await page.click('.box-tree .el-tree-node:has(> .el-tree-node__content .node-label:text-is("图片")) > .el-tree-node__content .el-checkbox')
  await waitFor(async () => (await page.evaluate(() => window.harness.events())).includes('check'), { what: 'check' })
  const events = await page.evaluate(() => window.harness.eventData())
  const byType = (type) => events.filter((event) => event.eventType === type).map((event) => event.data)
  assert.equal(byType('node-click')[0].nodeKey, '1')
  assert.deepEqual(byType('node-expand')[0].expandedKeys, ['1'])
  assert.deepEqual(byType('check')[0].checkedKeys, ['1-2'])
  assert.deepEqual(byType('check')[0].halfCheckedKeys, ['1'])
  assert.ok(byType('check-change').some((change) => change.nodeKey === '1-2' && change.checked && change.checkedKeys.includes('1-2')))

  await page.evaluate(() => window.OrvaneAPI.getComponent('ov-tree-0').filter('手册'))
  await waitFor(async () => (await visibleLabels(page)).join() === '根目录,文档,用户手册.pdf', { what: 'the filtered path' })
  await page.evaluate(() => window.OrvaneAPI.getComponent('ov-tree-0').filter(''))
  await waitFor(async () => (await visibleLabels(page)).includes('回收站'), { what: 'every root again' })
  await page.close()
})

const PIXEL = 'data:image/svg+xml,%3Csvg xmlns="http://www.w3.org/2000/svg" width="10" height="10"%3E%3Crect width="10" height="10" fill="%23409eff"/%3E%3C/svg%3E'
const EIGHT_KINDS = {
  selectionType: 'single', showToolbar: true, showSearch: true, showPagination: true, pageSize: 10, pageSizes: [10], paginationLayout: 'total, prev, pager, next',
  columns: [
    { prop: 'text', label: '文本', type: 'text' },
    { prop: 'input', label: '输入', type: 'input', config: { placeholder: '请输入' } },
    { prop: 'button', label: '按钮', type: 'button', config: { buttons: [{ text: '编辑', type: 'primary', action: 'edit' }] } },
    { prop: 'tag', label: '标签', type: 'tag', config: { tagMapping: { active: { type: 'success', text: '激活' } } } },
    { prop: 'select', label: '选择', type: 'select', config: { options: [{ label: '甲', value: 'a' }] } },
    { prop: 'switch', label: '开关', type: 'switch', config: {} },
    { prop: 'link', label: '链接', type: 'link', config: { href: 'javascript:alert(1)' } },
    { prop: 'image', label: '图片', type: 'image', config: {} }
  ],
  data: [{ id: 1, text: '<b>纯文本</b>', input: '内容', button: '', tag: 'active', select: 'a', switch: true, link: '打开', image: PIXEL }]
}

test('the basic table draws all eight cell kinds, text as text and no script address', async () => {
  const page = await pageWith('basictable', EIGHT_KINDS, { width: 900, height: 300 })
  const cell = (n) => `.box-basictable .el-table__body tr:first-child td:nth-child(${n + 1})`
  await page.waitForSelector(`${cell(8)} img`)
  assert.equal(await page.textContent(`${cell(1)} span`), '<b>纯文本</b>')
  assert.equal(await page.inputValue(`${cell(2)} input`), '内容')
  assert.equal((await page.textContent(`${cell(3)} .button-group button`)).trim(), '编辑')
  assert.equal((await page.textContent(`${cell(4)} .el-tag`)).trim(), '激活')
  assert.match(await page.textContent(`${cell(5)} .el-select`), /甲/)
  assert.ok(await page.$(`${cell(6)} .el-switch.is-checked`))
  const link = await page.$eval(`${cell(7)} a`, (a) => ({ href: a.getAttribute('href'), rel: a.getAttribute('rel'), text: a.textContent.trim() }))
  assert.deepEqual(link, { href: null, rel: 'noopener noreferrer', text: '打开' })
  await page.click(`${cell(3)} .button-group button`)
  await page.click(`${cell(7)} a`)
  await waitFor(async () => (await page.evaluate(() => window.harness.events())).filter((type) => type === 'button-click').length === 2, { what: 'two button clicks' })
  const clicks = (await page.evaluate(() => window.harness.eventData())).filter((event) => event.eventType === 'button-click').map((event) => event.data)
  assert.deepEqual([clicks[0].button.action, clicks[1].action], ['edit', 'link-click'])
  assert.equal(page.url(), suite.urls.page + '/')
  await page.close()
})

test('the table tile dropped on the window draws its rows, and its editor switches on the row numbers', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.locator('.palette-item[data-component-name="table"]').dragTo(page.locator('.canvas-content'), { targetPosition: { x: 40, y: 40 } })
  await page.waitForFunction(() => window.store().canvasComponents.length === 1)
  const id = await page.evaluate(() => window.store().canvasComponents[0].id)
  await page.waitForSelector(`[data-component-id="${id}"] .el-table-v2__row`)
  await page.waitForSelector('.right-panel .tablestyle')
  const item = page.locator('.right-panel .tablestyle .el-form-item').filter({ has: page.locator('.el-form-item__label', { hasText: /^显示行号$/ }) })
  await item.locator('.el-switch').click()
  await page.waitForSelector(`[data-component-id="${id}"] .el-table-v2__header-cell[data-key="__index"]`)
  assert.equal(await page.evaluate((i) => window.store().findComponentById(window.store().canvasComponents, i).props.datas.showIndex, id), true)
  await page.close()
})

test('the icon picker opened from a row of the list view\'s data dialog shows above that dialog', async () => {
  const page = await editorWithTile('listview', 'listviewstyle')
  await page.locator('.right-panel .listviewstyle button', { hasText: '编辑数据' }).click()
  const dataDialog = page.locator('.listview-data-dialog')
  await dataDialog.waitFor()
  await dataDialog.locator('.el-table__body .icon-field .selector-trigger').first().click()
  const picker = page.locator('.resource-dialog')
  await picker.waitFor()
  const layers = await page.evaluate(() => {
    const overlayOf = (selector) => Number(getComputedStyle(document.querySelector(selector).closest('.el-overlay')).zIndex)
    const title = document.querySelector('.resource-dialog .el-dialog__header').getBoundingClientRect()
    const top = document.elementFromPoint(title.left + title.width / 2, title.top + title.height / 2)
    return { data: overlayOf('.listview-data-dialog'), picker: overlayOf('.resource-dialog'), pickerOnTop: Boolean(top?.closest('.resource-dialog')) }
  })
  assert.deepEqual(layers, { data: 1000, picker: 2200, pickerOnTop: true })
  await page.close()
})

test('the tree\'s data dialog draws the sample\'s sign icons as text, never as broken images', async () => {
  const page = await editorWithTile('tree', 'treestyle')
  await page.locator('.right-panel .treestyle button', { hasText: '编辑数据' }).click()
  const table = page.locator('.el-dialog .node-table')
  await table.locator('.icon-cell').first().waitFor()
  const cells = await table.locator('.icon-cell').evaluateAll((list) => list.map((cell) => ({
    sign: cell.querySelector('.icon-sign')?.textContent ?? '',
    images: [...cell.querySelectorAll('img')].filter((img) => img.getAttribute('src')).length
  })))
  assert.ok(cells.length >= 5, `${cells.length} rows`)
  assert.deepEqual(new Set(cells.map((c) => c.sign)), new Set(['📁', '📄']))
  assert.ok(cells.every((c) => c.images === 0), JSON.stringify(cells))
  await page.close()
})

test('the virtualized table\'s column dialog shows unpinned columns as empty and keeps its delete buttons in reach at 1050 x 800', async () => {
  const page = await editorWithTile('table', 'tablestyle')
  await page.locator('.right-panel .tablestyle button', { hasText: '管理表格列' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '编辑表格列配置' })
  await dialog.locator('.el-table__row').first().waitFor()
  assert.doesNotMatch(await dialog.innerText(), /\bfalse\b/)
  const reachable = await dialog.evaluate((box) => [...box.querySelectorAll('button[title="删除"]')]
    .filter((button) => button.getClientRects().length)
    .map((button) => {
      const r = button.getBoundingClientRect()
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('button') === button
    }))
  assert.ok(reachable.length > 0 && reachable.every(Boolean), JSON.stringify(reachable))
  await page.close()
})

test('on the design surface the basic table keeps its light look in the dark theme and shows its page size', async () => {
  const page = await openEditor(suite.browser, suite.urls.editor)
  await page.locator('.palette-item[data-component-name="basictable"]').dragTo(page.locator('.canvas-content'), { targetPosition: { x: 20, y: 20 } })
  await page.waitForSelector('.canvas-content .el-pagination .btn-prev')
  await page.evaluate(() => document.documentElement.classList.add('dark'))
  const look = await page.evaluate(() => {
    const surface = document.querySelector('.canvas-content')
    const empty = document.createElement('div')
    empty.className = 'el-empty'
    surface.append(empty)
    const sizes = document.querySelector('.canvas-content .el-pagination__sizes .el-select__placeholder')
    const r = sizes.getBoundingClientRect()
    const look = {
      disabledPager: getComputedStyle(document.querySelector('.canvas-content .el-pagination .btn-prev')).backgroundColor,
      emptyArt: getComputedStyle(empty).getPropertyValue('--el-empty-fill-color-1').trim(),
      pageSize: sizes.textContent.trim(),
      pageSizeOnTop: Boolean(document.elementFromPoint(r.left + 4, r.top + r.height / 2)?.closest('.el-select__placeholder'))
    }
    empty.remove()
    return look
  })
  assert.deepEqual(look, { disabledPager: 'rgb(245, 247, 250)', emptyArt: '#fcfcfd', pageSize: '10条/页', pageSizeOnTop: true })
  await page.close()
})

// Editing a cell changes a row, not the rows shown: a multi-row selection holds,
// with and without pagination and ids, while a search keeps the same rows.
test('the basic table keeps its multi-row selection while cells\' inputs, selects and switches are edited', async () => {
  const columns = [
    { prop: 'name', label: '名称', type: 'text' },
    { prop: 'input', label: '输入', type: 'input', config: {} },
    { prop: 'select', label: '选择', type: 'select', config: { options: [{ label: '甲', value: 'a' }, { label: '乙', value: 'b' }] } },
    { prop: 'switch', label: '开关', type: 'switch', config: {} }
  ]
  const rows = (withIds) => Array.from({ length: 4 }, (_, i) => ({ ...(withIds ? { id: i + 1 } : {}), name: `行${i}`, input: `内容${i}`, select: 'a', switch: false }))
  for (const [label, datas] of [
    ['paged rows without ids', { showPagination: true, pageSize: 10, data: rows(false) }],
    ['rows with ids, no pagination', { showPagination: false, data: rows(true) }]
  ]) {
    const page = await pageWith('basictable', { selectionType: 'multiple', columns, ...datas }, { width: 900, height: 320 })
    const row = (n) => `.box-basictable .el-table__body tr:nth-child(${n})`
    await page.click(`${row(1)} .el-checkbox`)
    await page.click(`${row(3)} .el-checkbox`)
    const selected = () => page.evaluate(() => window.harness.eventData().filter((e) => e.eventType === 'selection-change').at(-1)?.data.selection.map((r) => r.name))
    await waitFor(async () => (await selected())?.length === 2, { what: `${label}: two rows selected` })
    await page.evaluate(() => window.harness.forget())

    await page.fill(`${row(1)} td:nth-child(3) input`, '改过的')
    await page.click(`${row(3)} td:nth-child(5) .el-switch`)
    await page.click(`${row(1)} td:nth-child(4) .el-select`)
    await page.locator('.el-select-dropdown__item:visible', { hasText: '乙' }).click()
    await waitFor(async () => (await page.evaluate(() => window.harness.events())).filter((type) => type === 'cell-change').length >= 3, { what: `${label}: the cell edits` })
    assert.deepEqual(await page.evaluate(() => window.harness.eventData().filter((e) => e.eventType === 'selection-change').map((e) => e.data.selection.length)), [], label)
    assert.equal(await page.locator('.box-basictable .el-table__body .el-checkbox.is-checked').count(), 2, label)
    await page.close()
  }
})
