import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { ElMessageBox } from 'element-plus'
import { quiet, newDatas, mountEditor } from './support.js'
import config from '@/components/library/basic/table/config.js'
import TableEditor from '@/components/library/basic/table/editor.vue'
import { newColumn, newRow, normalizeColumns, sampleRows, checkColumns, moreText } from '@/components/library/basic/table/tableEditorRules.js'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('editor rules', () => {
  it.each([
    ['only prop', { prop: 'age' }, { key: 'age', dataKey: 'age', width: 150, align: 'left', sortable: false }],
    ['width as text', { key: 'a', width: '120px' }, { key: 'a', dataKey: 'a', width: 120 }],
    ['width without a number', { key: 'a', width: 'wide' }, { width: 150 }],
    ['label as title', { dataKey: 'b', label: '乙' }, { key: 'b', title: '乙' }]
  ])('normalizes a column with %s', (_name, column, expected) => {
    expect(normalizeColumns([column])[0]).toMatchObject(expected)
  })

  it('names a column without any key by the first unused number', () => {
    const [first, second] = normalizeColumns([{ title: 'x' }, { title: 'y' }])
    expect([first.key, second.key]).toEqual(['column_1', 'column_2'])
  })

  it('new column keys and row ids take the first unused number', () => {
    const columns = [{ key: 'column1', dataKey: 'column1' }, { key: 'column3', dataKey: 'column3' }, { key: 'c', dataKey: 'c' }]
    expect(newColumn(columns)).toMatchObject({ key: 'column2', dataKey: 'column2', title: '列2' })
    expect(newRow([{ id: 'row_1' }, { id: 'row_2' }], columns)).toEqual({ id: 'row_3', column1: '', column3: '', c: '' })
  })

  it('the 1,000-row sample set makes real dates, row 0 on the first of January 2023', () => {
    const rows = sampleRows([{ key: 'date' }, { key: 'name' }, { key: 'other' }], 1000, 'row_')
    expect(rows[0]).toEqual({ id: 'row_0', date: '2023-01-01', name: '用户1', other: '数据1' })
    for (const row of rows) expect(new Date(row.date).toISOString().slice(0, 10)).toBe(row.date)
  })

  it('checks columns and tells how many more there are', () => {
    expect(checkColumns([])).toBe('至少需要一列')
    expect(checkColumns([{ key: 'a', dataKey: ' ', title: 't' }])).toBe('所有列都必须填写键名、数据键和标题')
    expect(moreText([1, 2, 3, 4, 5], '列')).toBe(' ...等2列 ')
    expect(moreText([1, 2, 3], '列')).toBe('')
  })
})

describe('the editor', () => {
  it('fills defaults and writes nothing to a "100%" size on opening', async () => {
    const datas = newDatas(config, { fixed: true, operationButtons: undefined })
    mountEditor(TableEditor, datas)
    await nextTick()
    await nextTick()
    expect([datas.width, datas.height]).toEqual(['100%', '100%'])
    expect(datas.operationButtons).toEqual(['查看', '编辑', '删除'])
  })

  it('keeps an empty button list empty', () => {
    const datas = newDatas(config, { operationButtons: [] })
    mountEditor(TableEditor, datas)
    expect(datas.operationButtons).toEqual([])
  })

  it('asks before the sample data replaces rows, and keeps them on refusal', async () => {
    const datas = newDatas(config)
    const ask = vi.spyOn(ElMessageBox, 'confirm').mockRejectedValueOnce('cancel').mockResolvedValueOnce('confirm')
    const wrapper = mountEditor(TableEditor, datas)
    const button = wrapper.findAll('button').find((found) => found.text() === '生成大数据集')
    await button.trigger('click')
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(datas.data).toHaveLength(50)
    await button.trigger('click')
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(ask).toHaveBeenCalledTimes(2)
    expect(datas.data).toHaveLength(1000)
  })

  it('"取消" in the column dialog puts back the columns and the rows a deletion stripped', async () => {
    const datas = newDatas(config, { data: [{ id: 'r', date: 'd', name: 'n', address: 'a' }] })
    const wrapper = mountEditor(TableEditor, datas)
    const dialog = wrapper.findAllComponents({ name: 'OptionListDialog' }).find((found) => found.props('listKey') === 'columns')
    expect(dialog.props('alsoRestore')).toEqual(['data'])
    await wrapper.findAll('button').find((found) => found.text() === '管理表格列').trigger('click')
    await nextTick()
    dialog.findComponent({ name: 'ElDialog' }).vm.$emit('open')
    datas.columns.pop()
    dialog.vm.$emit('removed', { key: 'address', dataKey: 'address' })
    expect(datas.data[0]).not.toHaveProperty('address')
    ;[...document.querySelectorAll('.el-dialog button')].find((found) => found.textContent.trim() === '取消').click()
    await nextTick()
    expect(datas.columns.map((column) => column.key)).toEqual(['date', 'name', 'address'])
    expect(datas.data[0].address).toBe('a')
  })
})
