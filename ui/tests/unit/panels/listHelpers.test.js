import { describe, it, expect, vi, afterEach } from 'vitest'
import { readSelectOption } from '@/components/panels/SelectOptionsEditor/selectOptions.js'
import { columnTitle, parseDataText } from '@/components/panels/TableColumnsEditor/tableColumns.js'
import { buildTreeRows, iconOf, kindOf } from '@/components/panels/ComponentLayoutTree/layoutTree.js'
import { dragDataFor, iconKindOf, svgDataUrl, visibleCategories } from '@/components/panels/LeftPanel/palette.js'
import { nodeLabel } from '@/utils/nodeLabel.js'
import { deepEqual } from '@/utils/deepEqual.js'
import buttonConfig from '@/components/library/basic/button/config.js'

afterEach(() => vi.restoreAllMocks())

describe('select options and table columns', () => {
  it.each([
    ['a', { label: 'a', value: 'a' }],
    [{ label: 'L', value: 0 }, { label: 'L', value: 0 }],
    [{ label: 'L' }, { label: 'L', value: 'L' }],
    [{ value: 'v' }, { label: '', value: 'v' }],
    [{}, { label: '', value: '' }]
  ])('reads %o as %o', (entry, expected) => {
    expect(readSelectOption(entry)).toEqual(expected)
  })

  it('titles a column by its number and label', () => {
    expect(columnTitle({ label: 'ID' }, 0)).toBe('列 1: ID')
    expect(columnTitle({ label: '' }, 2)).toBe('列 3: 未命名列')
  })

  it.each([
    ['[{"id":1}]', [{ id: 1 }], null],
    ['{"id":1}', null, '表格数据格式不正确，应为数组'],
    ['[{', null, '解析表格数据失败:']
  ])('data text %s gives %o', (text, expected, complaint) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(parseDataText(text)).toEqual(expected)
    if (complaint) expect(error.mock.calls[0][0]).toBe(complaint)
    else expect(error).not.toHaveBeenCalled()
  })
})

describe('node labels and the layer tree', () => {
  const registry = new Map([['button', { text: '按钮', icon: '/assets/basic/button.svg' }], ['x-known', { text: '已知' }]])

  it('labels a hidden unnamed node with its kind and the tail of its id', () => {
    expect(nodeLabel({ id: 'ov-button-a4ade49a', name: '', visible: false }, kindOf('ov-button', registry))).toBe('未命名 (Button) - a4ade49a [隐藏]')
    expect(nodeLabel({ id: 'el-input-12345678', name: '名字', visible: true }, 'el-input')).toBe('名字 (el-input) - 12345678')
  })

  it.each([
    ['x-known', '已知', 'Document'],
    ['ov-title-bar', 'Title-bar', '/assets/basic/title-bar.svg'],
    ['messagebox', '信息框', 'Document'],
    ['notification', '通知', 'Document'],
    ['loading', '加载器', 'Document'],
    ['dialog', '对话框', 'Document'],
    ['el-button', 'el-button', 'Document'],
    ['canvas', 'canvas', 'Monitor']
  ])('%s is a %s drawn with %s', (type, kind, icon) => {
    expect(kindOf(type, registry)).toBe(kind)
    expect(iconOf(type, registry)).toBe(icon)
  })

  it('puts the window row first and nests children under their container', () => {
    const rows = buildTreeRows({ name: '主窗口' }, [
      { id: 'card-00000001', type: 'ov-card', name: '卡片', children: [{ id: 'el-button-00000002', type: 'el-button', name: 'b', locked: true }] },
      { id: 'el-input-00000003', type: 'el-input', name: '', visible: false }
    ], registry)
    expect(rows.map((r) => r.id)).toEqual(['canvas', 'card-00000001', 'el-input-00000003'])
    expect(rows[0]).toMatchObject({ label: '主窗口 (画布)', isCanvas: true, visible: true, locked: false })
    expect(rows[1].children).toEqual([expect.objectContaining({ id: 'el-button-00000002', locked: true, children: [] })])
    expect(rows[2]).toMatchObject({ visible: false, locked: false, label: '未命名 (el-input) - 00000003 [隐藏]' })
    expect(buildTreeRows(undefined, [], registry)).toEqual([expect.objectContaining({ label: '画布 (画布)' })])
  })
})

describe('palette', () => {
  const registry = new Map([
    ['button', buttonConfig],
    ['dialog', { text: '对话框', isServiceComponent: true }],
    ['mine', { text: '我的', isServiceComponent: true, _isDatabaseComponent: true, _databaseId: 'r9' }],
    ['widget', { text: '小部件', _isDatabaseComponent: true, _databaseId: 'r7', setStyle: { text: 'w' } }]
  ])
  const categories = [
    { key: 'basic', title: '基础组件', components: [{ name: 'button', text: '按钮' }, { name: 'unknown', text: '未知' }] },
    { key: 'custom', title: '自定义组件', components: [{ name: 'mine', text: '我的' }, { name: 'widget', text: '小部件' }] },
    { key: 'service', title: '服务组件', components: [{ name: 'dialog', text: '对话框' }] }
  ]
  const names = (shown) => shown.flatMap((c) => c.components.map((e) => e.name))

  it.each([
    ['', ['button', 'unknown', 'widget']],
    ['   ', ['button', 'unknown', 'widget']],
    ['BUTTON', ['button']],
    [' 按钮 ', ['button']],
    ['对话', []],
    ['zzz', []]
  ])('search %o offers %o and never a service', (query, expected) => {
    expect(names(visibleCategories(categories, registry, query))).toEqual(expected)
  })

  it('drags a library entry with a copy of its defaults and a user-made one with its record id', () => {
    const data = JSON.parse(JSON.stringify(dragDataFor({ name: 'button', text: '按钮' }, registry)))
    expect(data).toEqual({ action: 'add', type: 'ov-button', label: '按钮', name: 'button', defaultProps: { datas: buttonConfig.setStyle } })
    expect(dragDataFor({ name: 'widget', text: '小部件' }, registry).defaultProps).toEqual({ datas: { text: 'w' }, _isDatabaseComponent: true, _databaseId: 'r7' })
    expect(dragDataFor({ name: 'unknown', text: '未知' }, registry)).toBeNull()
    expect(dragDataFor({ name: 'dialog', text: '' }, new Map([['dialog', {}]])).defaultProps).toEqual({ datas: {} })
  })

  it.each([
    ['<svg xmlns="http://www.w3.org/2000/svg"></svg>', 'svg'],
    ['data:image/png;base64,AAAA', 'image'],
    ['./icons/a.png', 'image'],
    ['/assets/basic/button.svg', 'image'],
    ['Search', 'element'],
    ['', 'element']
  ])('icon %s is drawn as %s', (icon, kind) => {
    expect(iconKindOf(icon)).toBe(kind)
  })

  it('draws SVG text only through a data address', () => {
    expect(svgDataUrl('<svg a="1"/>')).toBe('data:image/svg+xml;charset=utf-8,%3Csvg%20a%3D%221%22%2F%3E')
  })
})

describe('deep equality of datas', () => {
  it.each([
    [{ a: 1, b: { c: [1, 2] } }, { b: { c: [1, 2] }, a: 1 }, true],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [{ a: [1, 2] }, { a: [2, 1] }, false],
    [{ a: [] }, { a: {} }, false],
    [{ a: null }, { a: {} }, false],
    [{ a: '1' }, { a: 1 }, false]
  ])('%o equals %o: %s', (a, b, expected) => {
    expect(deepEqual(a, b)).toBe(expected)
  })
})
