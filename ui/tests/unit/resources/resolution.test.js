import { describe, expect, it, vi } from 'vitest'
import { fieldChoice, resolveByAddress, resolveById } from '@/components/resources/ResourceEditor/resourceResolution.js'

vi.spyOn(console, 'log').mockImplementation(() => {})
const images = [{ id: 3, url: 'http://127.0.0.1/files/a.png' }]

describe('resolving a stored value', () => {
  it.each([
    ['', 'images', { id: '', url: '' }],
    ['http://127.0.0.1/files/a.png', 'images', { id: '3', url: 'http://127.0.0.1/files/a.png', image: images[0] }],
    ['https://elsewhere.example/b.png', 'images', { id: '', url: 'https://elsewhere.example/b.png' }],
    ['/assets/bg.png', 'images', { id: '', url: '/assets/bg.png' }],
    ['src/assets/bg.png', 'images', { id: '', url: 'src/assets/bg.png' }],
    ['bg.png', 'images', { error: '找不到匹配的资源' }],
    ['javascript:alert(1)', 'images', { error: '找不到匹配的资源' }],
    ['Edit', 'icons', { id: 'element-icon-Edit', url: 'Edit' }],
    ['element-icon-Edit', 'icons', { id: 'element-icon-Edit', url: 'element-icon-Edit' }],
    ['NotAnIcon', 'icons', { id: '', url: 'NotAnIcon' }],
    ['a/b', 'icons', { error: '找不到匹配的图标' }]
  ])('by address: %j (%s)', (value, type, expected) => {
    expect(resolveByAddress(value, type, images)).toEqual(expected)
  })

  it.each([
    ['', 'images', { url: '' }],
    ['3', 'images', { url: 'http://127.0.0.1/files/a.png', image: images[0] }],
    ['4', 'images', { url: '', error: '找不到对应的图片' }],
    ['element-icon-Edit|#606266', 'icons', { url: 'Edit' }],
    ['element-icon-Search', 'icons', { url: 'Search' }],
    ['Search', 'icons', { url: 'Search' }],
    ['Search|#ff4757', 'icons', { url: 'Search' }],
    ['NoSuch|#ff4757', 'icons', { url: '', error: '找不到对应的图标' }]
  ])('by id: %j (%s)', (value, type, expected) => {
    expect(resolveById(value, type, images)).toEqual(expected)
  })

  it.each([
    [{ id: 'element-icon-Edit', name: 'Edit', color: '#606266' }, 'icons', { id: 'element-icon-Edit|#606266', url: 'Edit' }],
    [{ id: 'element-icon-Edit', name: 'Edit' }, 'icons', { id: 'element-icon-Edit', url: 'Edit' }],
    [{ id: 9, url: 'http://h/x.png' }, 'images', { id: '9', url: 'http://h/x.png' }]
  ])('a choice of %j', (item, type, expected) => {
    expect(fieldChoice(item, type)).toEqual(expected)
  })
})
