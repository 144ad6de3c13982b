import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, newDatas, mountEditor } from './support.js'
import config from '@/components/library/basic/basictable/config.js'
import Editor from '@/components/library/basic/basictable/editor.vue'
import { addMappings, applyKind, COMMON_MAPPINGS, configSummary, displayOf, propError, resetColumns, sampleRows } from '@/components/library/basic/basictable/basicTableEditorRules.js'

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('basic table editor rules', () => {
  it('a kind change fills only what the config lacks', () => {
    const column = { type: 'input', config: {} }
    applyKind(column)
    column.type = 'link'
    applyKind(column)
    expect(column.config).toEqual({ type: 'text', placeholder: '请输入', target: '_blank' })
  })

  it('flags a field name another column holds, but not the edited one itself', () => {
    const columns = [{ prop: 'name' }, { prop: 'age' }]
    expect(propError(columns, 'name', -1)).toBe('字段名 "name" 已存在，请使用其他名称')
    expect(propError(columns, 'name', 0)).toBe('')
    expect(propError(columns, '', -1)).toBe('')
  })

  it('samples tag values in key order and local e-mail addresses', () => {
    const columns = [
      { prop: 'status', type: 'tag', config: { tagMapping: { active: {}, inactive: {}, pending: {} } } },
      { prop: 'mail', type: 'input', config: { type: 'email' } },
      { prop: 'on', type: 'switch', config: {} }
    ]
    const rows = sampleRows(columns)
    expect(rows.map((row) => row.status)).toEqual(['inactive', 'pending', 'active', 'inactive', 'pending'])
    expect(rows[0]).toMatchObject({ id: 1, mail: 'user1@example.local', on: true })
  })

  it('shows a select value by its option only when it matches exactly', () => {
    const column = { type: 'select', config: { options: [{ label: '一', value: '1' }] } }
    expect(displayOf(column, 1)).toEqual(['text', '1'])
    expect(displayOf(column, '1')).toEqual(['text', '一'])
  })

  it('resets to three columns and adds only missing common mappings', () => {
    expect(resetColumns().map((column) => column.prop)).toEqual(['name', 'age', 'status'])
    const mapping = { active: { text: '已有', type: 'info' } }
    expect(addMappings(mapping, COMMON_MAPPINGS.status)).toBe(7)
    expect(mapping.active.text).toBe('已有')
    expect(configSummary({ type: 'image', config: {} })).toBe('50x50')
  })
})

describe('the basic table editor', () => {
  const button = (text) => [...document.querySelectorAll('button')].find((found) => found.textContent.trim() === text)

  it('the column manager works on a copy and writes back only on save', async () => {
    const datas = newDatas(config)
    const wrapper = mountEditor(Editor, datas)
    await wrapper.findAll('button').find((found) => found.text().startsWith('列配置管理')).trigger('click')
    await nextTick()
    await new Promise((resolve) => setTimeout(resolve, 0))
    button('重置为默认列').click()
    await nextTick()
    expect(datas.columns).toHaveLength(5)
    button('保存配置').click()
    await nextTick()
    expect(datas.columns.map((column) => column.prop)).toEqual(['name', 'age', 'status'])
  })

  it('the data manager shows the design\'s columns that hold data, and one "操作" column of its own', async () => {
    const datas = newDatas(config)
    expect(datas.columns.some((column) => column.type === 'button' && column.label === '操作')).toBe(true)
    const wrapper = mountEditor(Editor, datas)
    await wrapper.findAll('button').find((found) => found.text().startsWith('管理表格数据') || found.text().includes('数据管理')).trigger('click')
    await nextTick()
    await new Promise((resolve) => setTimeout(resolve, 0))
    const headers = [...document.querySelectorAll('.basictable-dialog .manager-table thead th')].map((th) => th.textContent.trim()).filter(Boolean)
    expect(headers.filter((text) => text === '操作')).toHaveLength(1)
    expect(headers).toEqual(expect.arrayContaining(datas.columns.filter((column) => column.type !== 'button').map((column) => column.label)))
  })
})
