import { describe, it, expect } from 'vitest'
import {
  documentIdOf, editorNameOf, FIELD_LENGTHS, fieldFromStyle, genericRowsOf, isDatabaseNode, lengthFromField, listEditorsOf,
  readRowValue, writtenRowValue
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
    [12, 0, 12], ['40px', 0, 40], ['40.5px', 0, 40.5], ['50%', 0, '50%'], ['100%', 100, '100%'], [undefined, 0, 0],
    ['0px', 100, 100], ['abc', 32, 32], [0, 100, 100], ['250px', 100, 250], ['auto', 32, 32]
  ])('style %o (fallback %o) shows %o', (value, fallback, shown) => {
    expect(fieldFromStyle(value, fallback)).toBe(shown)
  })

  it.each([
    ['x', '10', false, '10px'],
    ['x', '-5', false, '0px'],
    ['x', '1.5', false, '1.5px'],
    ['x', '-', false, null],
    ['x', '', false, null],
    ['x', '12a', false, null],
    ['x', '-', true, '0px'],
    ['y', 'abc', true, '0px'],
    ['x', '50%', false, '50%'],
    ['x', '-10%', false, '0%'],
    ['w', '150', false, '150px'],
    ['w', '0.5', false, '1px'],
    ['w', 'abc', false, null],
    ['w', '0', false, null],
    ['w', '', false, null],
    ['w', 'abc', true, '100px'],
    ['h', '0', true, '32px'],
    ['w', '-3', true, '1px'],
    ['w', '100%', false, '100%'],
    ['w', ' 50 % ', true, '50%'],
    ['w', '0%', true, '100px'],
    ['h', '100%%', true, '32px']
  ])('field %s with %o (final %s) writes %o', (key, text, final, expected) => {
    expect(lengthFromField(text, { ...FIELD_LENGTHS[key], final })).toBe(expected)
  })
})
