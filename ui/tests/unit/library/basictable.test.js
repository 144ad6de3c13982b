import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, command, settle, placeRecorded, unmountParts } from './support.js'
import config from '@/components/library/basic/basictable/config.js'
import BasicTable, { getColumnComponent, safeLinkAddress, tagOf } from '@/components/library/basic/basictable/index.vue'

beforeEach(quiet)
afterEach(() => {
  unmountParts()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

function place(overrides) {
  const placed = placeRecorded(BasicTable, config, overrides)
  const sent = (type) => placed.events.filter((event) => event.eventType === type).map((event) => event.data)
  return { ...placed, sent }
}

const rows = (count) => Array.from({ length: count }, (_, i) => ({ id: i + 1, name: `n${i + 1}` }))

describe('cell rules', () => {
  it.each([
    [1, { 1: { type: 'success', text: '一' } }, { type: 'success', text: '一' }],
    ['x', {}, { type: 'default', text: 'x' }],
    ['a', { a: { text: '' } }, { type: 'default', text: 'a' }]
  ])('the tag of %j', (value, mapping, tag) => {
    expect(tagOf(value, mapping)).toEqual(tag)
  })

  it.each([
    ['https://a.example/x', 'https://a.example/x'], ['http://a', 'http://a'], ['mailto:x@y', 'mailto:x@y'], ['#', '#'], ['/page', '/page'],
    ['docs/a.html', 'docs/a.html'], ['javascript:alert(1)', ''], [' \tJaVaScRiPt:alert(1)', ''], ['data:text/html,x', ''], ['vbscript:x', ''], [undefined, '']
  ])('the link address %j becomes %j', (href, address) => {
    expect(safeLinkAddress(href)).toBe(address)
  })

  it('draws an unknown kind as text', () => {
    expect(getColumnComponent('chart')).toBe(getColumnComponent('text'))
  })
})

describe('the basic table', () => {
  it('searches every field, pages, and keeps the page for a host keyword', async () => {
    const { api, wrapper } = place({ data: rows(25) })
    api.setCurrentPage(3)
    expect(api.getCurrentPageData().map((row) => row.id)).toEqual([21, 22, 23, 24, 25])
    api.setCurrentPage(4)
    api.setCurrentPage(0)
    expect(api.getCurrentPage()).toBe(3)
    api.setSearchKeyword('N')
    expect(api.getFilteredData()).toHaveLength(25)
    expect(api.getCurrentPage()).toBe(3)
    api.setSearchKeyword('N2')
    expect(api.getFilteredData()).toHaveLength(7)
    await nextTick()
    expect(api.getCurrentPage()).toBe(1)
    api.setSearchKeyword('')
    api.setCurrentPage(2)
    await wrapper.find('.table-search input').setValue('n1')
    expect(api.getCurrentPage()).toBe(1)
    api.setPageSize(20)
    expect([api.getCurrentPage(), api.getPageSize()]).toEqual([1, 20])
  })

  it('multiple selection with reserveSelection does not throw without row ids', async () => {
    const { wrapper } = place({ selectionType: 'multiple', reserveSelection: true, data: [{ name: 'a' }, { name: 'b' }] })
    await nextTick()
    expect(wrapper.find('.el-table').exists()).toBe(true)
    expect(wrapper.findComponent({ name: 'ElTable' }).props('rowKey')).toBeUndefined()
  })

  it('the single choice belongs to its row and is what "删除选中" deletes', async () => {
    const { wrapper, api, datas, sent } = place({ selectionType: 'single', data: rows(12) })
    await nextTick()
    wrapper.vm.chooseSingle(datas.data[1], 1)
    api.setCurrentPage(2)
    await nextTick()
    expect(wrapper.findAll('.single-radio.is-checked')).toHaveLength(0)
    const remove = wrapper.findAll('.table-toolbar button').find((button) => button.text() === '删除选中')
    expect(remove.attributes('disabled')).toBeUndefined()
    await remove.trigger('click')
    expect(sent('delete-selected')[0].selectedRows.map((row) => row.id)).toEqual([2])
    expect(sent('single-select')[0]).toMatchObject({ index: 1, dataIndex: 1 })
  })

  it('a button on page 2 reports its place on the page and in the data, without a top-level action', async () => {
    const columns = [{ prop: 'name', label: '名', type: 'button', config: { buttons: [{ text: '编辑', action: 'edit' }] } }]
    const { wrapper, api, sent } = place({ columns, data: rows(15) })
    api.setCurrentPage(2)
    await settle()
    await wrapper.find('.button-group button').trigger('click')
    const click = sent('button-click')[0]
    expect([click.rowIndex, click.dataIndex, click.button.action, 'action' in click]).toEqual([0, 10, 'edit', false])
  })

  it('an input cell writes the row and sends a cell-change per keystroke', async () => {
    const { wrapper, datas, sent } = place()
    await settle()
    await wrapper.find('.el-table__body input').setValue('x@example.local')
    expect(datas.data[0].email).toBe('x@example.local')
    expect(sent('cell-change')).toHaveLength(1)
  })

  it('answers getRowData for an index or {index}, null for text', async () => {
    const { datas, events } = place()
    command(datas, 'getRowData', 0, 'a')
    command(datas, 'getRowData', { index: 0 }, 'b')
    command(datas, 'getRowData', '0', 'c')
    await settle()
    const results = events.filter((event) => event.eventType === 'response').map((event) => event.data.result?.name ?? null)
    expect(results).toEqual(['张三', '张三', null])
  })
})
