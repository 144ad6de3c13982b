import { describe, it, expect } from 'vitest'
import {
  documentIdOf, editorNameOf, fieldFromStyle, genericRowsOf, isDatabaseNode, listEditorsOf, positionFromFields,
  readRowValue, sizeFromFields, writtenRowValue
} from '@/components/panels/RightPanel/propertyRows.js'
import { getComponentConfig } from '@/config/propertySchema.js'

const rowOf = (type, key, category = 'props') => getComponentConfig(type).find((r) => r.key === key && r.category === category)

describe('editor choice and documentation of a node', () => {
  it.each([
    [{ type: 'ov-button', props: {} }, 'buttonstyle', 'button-readme'],
    [{ type: 'ov-title-bar', props: {} }, 'title-barstyle', 'title-bar-readme'],
    [{ type: 'ov-dialog', component: 'dialog', props: { isServiceComponent: true } }, 'dialogstyle', 'services-readme'],
    [{ type: 'messagebox', props: {} }, 'messageboxstyle', 'services-readme'],
    [{ type: 'notification', props: {} }, null, 'services-readme'],
    [{ type: 'x', component: 'messagebox', props: {} }, 'messageboxstyle', 'x-readme'],
    [{ type: 'el-button', props: {} }, null, 'el-button-readme']
  ])('%o edits with %s, documented as %s', (node, editor, doc) => {
    expect(editorNameOf(node)).toBe(editor)
    expect(documentIdOf(node)).toBe(doc)
  })

  it.each([
    [{ type: 'ov-button', props: { _isDatabaseComponent: true } }, true],
    [{ type: 'ov-button', props: { _databaseId: 'r1' } }, true],
    [{ type: 'ov-button', props: { datas: { _databaseId: 'r1' } } }, true],
    [{ type: 'ov-mycustomcomponent', props: {} }, true],
    [{ type: 'ov-button', props: { datas: {} } }, false]
  ])('%o counts as a database component: %s', (node, expected) => {
    expect(isDatabaseNode(node)).toBe(expected)
    if (expected) expect(editorNameOf(node)).toBeNull()
  })
})

describe('generic rows', () => {
  it('leaves out name, visibility, z-index, option groups and every list-valued row', () => {
    const keysOf = (node) => genericRowsOf(node).map((r) => r.key)
    for (const key of ['name', 'visible', 'zIndex', 'children']) expect(keysOf({ type: 'el-radio-group' })).not.toContain(key)
    expect(keysOf({ type: 'el-select' })).not.toContain('options')
    expect(keysOf({ type: 'el-table' })).not.toContain('columns')
    expect(keysOf({ type: 'el-table' })).not.toContain('data')
    expect(keysOf({ type: 'el-checkbox-group' })).not.toContain('modelValue')
    // a list that a text row happens to hold is not offered as text either
    expect(keysOf({ type: 'el-rate', props: { texts: ['a', 'b'] } })).not.toContain('texts')
    expect(keysOf({ type: 'el-rate', props: { texts: "['a']" } })).toContain('texts')
    expect(genericRowsOf({ type: 'ov-button' })).toEqual([])
  })

  it.each([
    ['el-radio-group', { options: true, selectOptions: false, tableColumns: false }],
    ['el-checkbox-group', { options: true, selectOptions: false, tableColumns: false }],
    ['el-select', { options: false, selectOptions: true, tableColumns: false }],
    ['el-table', { options: false, selectOptions: false, tableColumns: true }],
    ['el-button', { options: false, selectOptions: false, tableColumns: false }]
  ])('%s shows the list editors %o', (type, expected) => {
    expect(listEditorsOf(type)).toEqual(expected)
  })

  it.each([
    ['style px text', { style: { width: '120px' } }, rowOf('el-button', 'width', 'style'), 120],
    ['unreadable px text', { style: { width: 'abcpx' } }, rowOf('el-button', 'width', 'style'), 0],
    ['non-px text as stored', { style: { width: '100%' } }, rowOf('el-divider', 'width', 'style'), '100%'],
    ['modelValue text', { props: { modelValue: '30' } }, rowOf('el-slider', 'modelValue'), 30],
    ['missing props', {}, rowOf('el-slider', 'min'), undefined],
    ['text row', { props: { buttonText: 'Go' } }, rowOf('el-button', 'buttonText'), 'Go'],
    ['visible unless false', { visible: undefined }, { key: 'visible', category: 'root', editor: 'switch' }, true],
    ['hidden', { visible: false }, { key: 'visible', category: 'root', editor: 'switch' }, false]
  ])('reads %s', (_, node, row, expected) => {
    expect(readRowValue(node, row)).toBe(expected)
  })

  it.each([
    ['el-row', rowOf('el-row', 'gutter'), 10, 10],
    ['el-progress', rowOf('el-progress', 'stroke-width'), 8, 8],
    ['el-progress', rowOf('el-progress', 'width'), 126, 126],
    ['el-image', rowOf('el-image', 'z-index'), 3000, 3000],
    ['el-slider', rowOf('el-slider', 'modelValue'), 5, 5],
    ['el-slider', rowOf('el-slider', 'step'), 2, 2],
    ['el-slider', rowOf('el-slider', 'height'), 200, '200px'],
    ['el-switch', rowOf('el-switch', 'width'), 40, '40px'],
    ['el-button', rowOf('el-button', 'borderWidth', 'style'), 2, '2px'],
    ['el-button', rowOf('el-button', 'width', 'style'), null, undefined],
    ['el-button', rowOf('el-button', 'width', 'style'), '', undefined],
    ['el-button', rowOf('el-button', 'backgroundColor', 'style'), null, ''],
    ['el-button', rowOf('el-button', 'type'), 'danger', 'danger']
  ])('a %s row %s written with %o stores %o', (type, row, reported, stored) => {
    expect(writtenRowValue(type, row, reported)).toBe(stored)
  })
})

describe('position and size fields', () => {
  it.each([
    [12, 0, 12], ['40px', 0, 40], ['40.5px', 0, 40.5], ['50%', 0, 0], [undefined, 0, 0],
    ['0px', 100, 100], ['abc', 32, 32], [0, 100, 100], ['250px', 100, 250]
  ])('style %o (fallback %o) shows %o', (value, fallback, shown) => {
    expect(fieldFromStyle(value, fallback)).toBe(shown)
  })

  it.each([
    ['10', '20', false, { left: 10, top: 20 }],
    ['-5', '7', false, { left: 0, top: 7 }],
    ['1.5', '2', false, { left: 1.5, top: 2 }],
    ['-', '7', false, null],
    ['', '7', false, null],
    ['12a', '7', false, null],
    ['-', '7', true, { left: 0, top: 7 }],
    ['abc', '', true, { left: 0, top: 0 }]
  ])('X %o Y %o (final %s) writes %o', (x, y, final, expected) => {
    expect(positionFromFields(x, y, final)).toEqual(expected)
  })

  it.each([
    ['150', '40', false, { width: 150, height: 40 }],
    ['0.5', '40', false, { width: 1, height: 40 }],
    ['abc', '40', false, null],
    ['0', '40', false, null],
    ['', '40', false, null],
    ['abc', '40', true, { width: 100, height: 40 }],
    ['150', '0', true, { width: 150, height: 32 }],
    ['-3', '40', true, { width: 1, height: 40 }]
  ])('W %o H %o (final %s) writes %o', (w, h, final, expected) => {
    expect(sizeFromFields(w, h, final)).toEqual(expected)
  })
})
