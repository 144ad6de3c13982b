import { describe, expect, it, vi } from 'vitest'
import { IconService, RECOMMENDED_ICONS } from '@/services/editor/iconService.js'
import { elementIconOf } from '@/utils/elementIcon.js'

vi.spyOn(console, 'log').mockImplementation(() => {})
const service = new IconService()

describe('icon catalogue', () => {
  it('lists every icon once, the recommended ones first, each part in name order', () => {
    const icons = service.initialize()
    const recommended = icons.filter((icon) => icon.recommended)
    expect(recommended.map((icon) => icon.name)).toEqual(RECOMMENDED_ICONS.filter((name) => name !== 'Info').sort((a, b) => a.localeCompare(b)))
    expect(icons.slice(0, recommended.length)).toEqual(recommended)
    const rest = icons.slice(recommended.length).map((icon) => icon.name)
    expect(rest).toEqual([...rest].sort((a, b) => a.localeCompare(b)))
    expect(new Set(icons.map((icon) => icon.id)).size).toBe(icons.length)
    expect(icons.find((icon) => icon.name === 'Edit')).toMatchObject({ id: 'element-icon-Edit', value: 'Edit', category: '推荐图标', type: 'element-plus' })
    expect(service.initialize()).toBe(icons)
  })

  it.each([
    [{ category: '推荐图标' }, (icon) => icon.recommended],
    [{ category: '系统图标' }, (icon) => !icon.recommended],
    [{ category: '全部', search: 'ARROWLEFT' }, (icon) => icon.name.toLowerCase().includes('arrowleft')],
    [{ search: '推荐' }, (icon) => icon.recommended]
  ])('filters %j', (filter, expected) => {
    const all = service.initialize()
    expect(service.getIcons(filter)).toEqual(all.filter(expected))
    expect(service.getIcons(filter)).not.toBe(all)
  })

  it.each([
    ['element-icon-Search', 'Search', ''],
    ['Search', 'Search', ''],
    ['Search|#ff4757', 'Search', '#ff4757'],
    ['element-icon-Search|#ff4757', 'Search', '#ff4757'],
    ['NoSuchIcon', null, null],
    ['element-icon-', null, null],
    ['|#ff4757', null, null],
    ['', null, null],
    ['constructor', null, null]
  ])('resolves the icon value %j', (value, name, color) => {
    const found = service.resolveIconValue(value)
    if (name === null) expect(found).toBeNull()
    else expect([found.icon.name, found.color]).toEqual([name, color])
  })

  it('gives components only for names of the icon set', () => {
    expect(elementIconOf('Search')).toBeTruthy()
    expect(elementIconOf('toString')).toBeNull()
    expect(elementIconOf('<svg></svg>')).toBeNull()
  })
})
