import { describe, it, expect, vi } from 'vitest'

const debug = vi.spyOn(console, 'debug').mockImplementation(() => {})
const schema = await import('@/config/propertySchema')
const { getComponentConfig, propertyPanelConfig, allComponentTypes, PLACEHOLDER_IMAGE_SRC } = schema

const keys = (type, category) =>
  getComponentConfig(type).filter((r) => !category || r.category === category).map((r) => r.key)
const rowOf = (type, key, category) => getComponentConfig(type).find((r) => r.key === key && r.category === category)

describe('property schema', () => {
  it.each([['ov-button'], [''], [undefined], ['custom-thing'], ['toString']])('has no rows for %j', (type) => {
    expect(getComponentConfig(type)).toEqual([])
  })

  it('holds the 18 base types, the table and the canvas', () => {
    expect(allComponentTypes).toHaveLength(18)
    expect(Object.keys(propertyPanelConfig).sort()).toEqual([...allComponentTypes, 'el-table', 'canvas'].sort())
    expect(keys('canvas')).toEqual([
      'width', 'height', 'backgroundColor', 'borderWidth', 'borderStyle', 'borderColor', 'borderRadius', 'boxShadow'
    ])
  })

  it('gives the table only its own 13 rows', () => {
    const rows = keys('el-table')
    expect(rows).toHaveLength(13)
    for (const base of ['name', 'visible', 'left', 'top']) expect(rows).not.toContain(base)
  })

  it('replaces base rows in place and appends the rest', () => {
    expect(keys('el-radio-group')).toEqual([
      'name', 'visible', 'left', 'top', 'width', 'height', 'zIndex', 'backgroundColor', 'color', 'borderWidth',
      'borderStyle', 'borderColor', 'paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft',
      'modelValue', 'disabled', 'size', 'children'
    ])
    expect(rowOf('el-radio-group', 'width', 'style').defaultValue).toBe('250px')
    expect(rowOf('el-radio-group', 'children', 'props').hasOptions).toBe(true)
    expect(keys('el-divider', 'style').slice(0, 4)).toEqual(['left', 'top', 'width', 'height'])
    expect(rowOf('el-divider', 'width', 'style').defaultValue).toBe('100%')
    expect(rowOf('el-divider', 'height', 'style').defaultValue).toBe('32px')
  })

  it('keeps a key under two categories apart', () => {
    expect(rowOf('el-slider', 'height', 'style').defaultValue).toBe('32px')
    expect(rowOf('el-slider', 'height', 'props')).toMatchObject({ defaultValue: 200, min: 100 })
    expect(rowOf('el-switch', 'width', 'props').defaultValue).toBe(40)
    expect(rowOf('el-switch', 'width', 'style').defaultValue).toBe('100px')
  })

  it('notes each type whose own rows replace the base height', () => {
    const noted = debug.mock.calls.map(([line]) => line)
    expect(noted).toEqual(
      ['el-radio-group', 'el-checkbox-group', 'div', 'el-row', 'el-card', 'el-image'].map(
        (type) => `[Config] 覆盖组件 ${type} 的默认样式属性`
      )
    )
  })

  it('defaults a new image to an inline placeholder', () => {
    expect(rowOf('el-image', 'src', 'props').defaultValue).toBe(PLACEHOLDER_IMAGE_SRC)
    expect(PLACEHOLDER_IMAGE_SRC).toMatch(/^data:image\/svg\+xml/)
  })

  it('rows cannot be changed by callers', () => {
    expect(Object.isFrozen(getComponentConfig('el-button'))).toBe(true)
    expect(Object.isFrozen(rowOf('el-button', 'type', 'props'))).toBe(true)
  })
})
