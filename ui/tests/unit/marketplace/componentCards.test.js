import { describe, it, expect } from 'vitest'
import {
  categorySymbol, filterCards, indexLocalRecords, installedRecord, isTrustedCodeAddress, pageOf, uninstallQuestion, windowsUsing, withLocalState
} from '@/views/ComponentManager/componentCards.js'

const remote = (id, version = '1.2.0', over = {}) => ({ id, version, name: `ov-c${id}`, display_name: `组件${id}`, category: 'custom', component_type: 'counter', ...over })

describe('card states', () => {
  it.each([
    [[{ id: '7', version: '1.2.0' }], 'using', '1.2.0'],
    [[{ id: '7', version: '1.3.0' }], 'needUpdate', '1.3.0'],
    [[{ id: '7' }], 'needUpdate', '1.0.0'],
    [[{ id: 'abc', version: '1.2.0' }, { id: '', version: '1.2.0' }], 'unused', ''],
    [[], 'unused', '']
  ])('local %j gives %s at %s', (locals, status, localVersion) => {
    const card = withLocalState(remote(7), indexLocalRecords(locals))
    expect(card).toMatchObject({ _componentStatus: status, _localVersion: localVersion, _isUsed: status !== 'unused', _using: false })
  })

  it('a local record without a version matches a remote one at 1.0.0', () => {
    expect(withLocalState(remote(3, '1.0.0'), indexLocalRecords([{ id: '3' }]))._componentStatus).toBe('using')
  })
})

describe('filtering and paging', () => {
  const cards = Array.from({ length: 23 }, (_, i) => remote(i + 1, '1.0.0', i < 9 ? { component_type: 'barchart' } : {}))

  it('cuts 23 cards into pages of 10, 10 and 3', () => {
    expect([1, 2, 3].map((page) => pageOf(cards, page).length)).toEqual([10, 10, 3])
  })

  it('matches case-insensitively on the listed fields only', () => {
    expect(filterCards(cards, 'BARCHART')).toHaveLength(9)
    expect(filterCards(cards, '')).toHaveLength(23)
    expect(filterCards([remote(1, '1.0.0', { description: 'zebra' })], 'zebra')).toHaveLength(0)
    expect(filterCards([remote(1, '1.0.0', { type: 'Zebra' })], 'zeb')).toHaveLength(1)
  })

  it.each([['BASIC', '🔘'], ['navigation', '🧭'], ['weird', '📦'], [undefined, '📦']])('category %s shows %s', (category, symbol) => {
    expect(categorySymbol(category)).toBe(symbol)
  })
})

describe('installed record', () => {
  it.each([
    ['./icon.svg', undefined],
    ['/icons/a.svg', undefined],
    ['https://example.invalid/a.png', undefined],
    ['<svg viewBox="0 0 1 1"></svg>', '<svg viewBox="0 0 1 1"></svg>'],
    ['', undefined]
  ])('icon %s is stored as %s', (icon, stored) => {
    const record = installedRecord({ ...remote(12), unique_id: 'u', icon_data: icon, index_vue_code: 'x' })
    expect(record).toMatchObject({ id: '12', name: '组件12', type: 'counter', version: '1.2.0', index_vue: 'x', editor_vue: '', config_js: '', readme_md: '' })
    expect(record.icon_data).toBe(stored)
  })
})

describe('code addresses', () => {
  it.each([
    ['https://market.example/api/v1/components/1', true],
    ['http://127.0.0.1:4000/api/v1/components/1', true],
    ['http://localhost/api/v1/components/1', true],
    ['http://market.example/api/v1/components/1', false],
    ['http://127.0.0.1.evil.example/components/1', false],
    ['file:///etc/passwd', false],
    ['not an address', false]
  ])('%s trusted: %s', (address, trusted) => {
    expect(isTrustedCodeAddress(address)).toBe(trusted)
  })
})

describe('the windows that use an installed component', () => {
  const node = (id, databaseId, children) => ({ id, type: 'ov-x', props: { _isDatabaseComponent: true, _databaseId: databaseId }, children })
  const windows = [
    { name: '主窗口', components: [{ id: 'card', type: 'ov-card', props: {}, children: [node('inner', '7')] }] },
    { name: '设置', components: [node('other', '8')] },
    { name: '关于', components: [node('top', 7)] }
  ]
  it.each([
    ['7', ['主窗口', '关于']],
    ['8', ['设置']],
    ['9', []]
  ])('record %s is used by %j, nested or not, whether its id is text or a number', (id, names) => {
    expect(windowsUsing(windows, id)).toEqual(names)
    const question = uninstallQuestion('探针', names)
    expect(question.includes('以下窗口正在使用该组件')).toBe(names.length > 0)
    for (const name of names) expect(question).toContain(`"${name}"`)
  })
})
