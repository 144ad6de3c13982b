import { describe, expect, it } from 'vitest'
import {
  choiceValue, chosenItem, filterResources, formatSize, nameFromAddress, normaliseImage, pageCount, pageOf,
  previewAddress, previewName, readModelValue, sortUploads, tagsOf
} from '@/components/resources/ResourceSelector/resourceSelection.js'
import { isSvgMarkup, isValidSvg, svgDataAddress, svgSizeText } from '@/utils/svgContent.js'

const image = { id: '7', url: 'http://127.0.0.1/files/a.png', title: 'a' }
const icon = { id: 'element-icon-Search', name: 'Search', value: 'Search', color: '#606266' }

describe('values a choice gives', () => {
  it.each([
    ['images', 'id', image, '7'],
    ['images', 'url', image, image.url],
    ['images', 'url', { id: '8' }, '8'],
    ['images', 'name', image, '7'],
    ['images', 'object', image, JSON.stringify(image)],
    ['icons', 'id', icon, 'element-icon-Search|#606266'],
    ['icons', 'url', icon, 'element-icon-Search'],
    ['icons', 'name', icon, 'Search'],
    ['icons', 'name', { id: 'element-icon-X', name: 'X' }, 'X'],
    ['icons', 'object', icon, JSON.stringify(icon)],
    ['icons', 'anything', icon, 'element-icon-Search|#606266']
  ])('%s in mode %s', (type, mode, item, expected) => {
    expect(choiceValue(item, type, mode)).toBe(expected)
  })

  it('carries the picking colour on icons only', () => {
    expect(chosenItem({ id: 'i' }, 'icons', '#F56C6C')).toEqual({ id: 'i', color: '#F56C6C' })
    expect(chosenItem(image, 'images', '#F56C6C')).toBe(image)
  })

  it.each([
    ['element-icon-Edit|#F56C6C', 'icons', { selectedId: 'element-icon-Edit', color: '#F56C6C' }],
    ['element-icon-Edit|a|b', 'icons', { selectedId: 'element-icon-Edit', color: 'a|b' }],
    ['Edit', 'icons', { selectedId: 'Edit', color: null }],
    ['a|b', 'images', { selectedId: 'a|b', color: null }],
    [undefined, 'icons', { selectedId: '', color: null }]
  ])('reads the given value %j', (value, type, expected) => {
    expect(readModelValue(value, type)).toEqual(expected)
  })
})

describe('image records, filters and pages', () => {
  it.each([
    [{ id: 3, title: 'T', filename: 'f.png', category: 'c', visibility: 'public' }, { id: '3', title: 'T', filename: 'f.png', name: 'T', category: 'c', visibility: 'public' }],
    [{ id: 4, filename: 'f.png' }, { id: '4', title: 'f.png', filename: 'f.png', name: 'f.png', category: '未分类', visibility: 'private' }],
    [{ id: 5, original_name: 'o.png', visibility: 'other' }, { id: '5', title: '未命名', filename: 'o.png', name: '未命名', category: '未分类', visibility: 'private' }]
  ])('normalises %j', (record, expected) => {
    expect(normaliseImage(record)).toMatchObject(expected)
  })

  it('filters by category and a case-insensitive search of the type\'s fields', () => {
    const images = [
      { id: '1', title: 'Cat', filename: 'x.png', name: 'Cat', category: 'animals' },
      { id: '2', title: 'dog', filename: 'CAT.png', name: 'dog', category: 'animals' },
      { id: '3', title: 'car', filename: 'y.png', name: 'car', category: 'things' }
    ]
    const ids = (list) => list.map((item) => item.id)
    expect(ids(filterResources(images, 'images', { category: '全部', search: 'cat' }))).toEqual(['1', '2'])
    expect(ids(filterResources(images, 'images', { category: 'things', search: '' }))).toEqual(['3'])
    expect(ids(filterResources([{ id: 'a', name: 'Bell', value: 'Bell', category: '推荐图标' }], 'icons', { search: '推荐' }))).toEqual(['a'])
  })

  it('pages the filtered list', () => {
    const list = Array.from({ length: 51 }, (_, i) => i)
    expect(pageCount(list.length, 50)).toBe(2)
    expect(pageOf(list, 2, 50)).toEqual([50])
    expect(pageCount(0, 50)).toBe(0)
  })
})

describe('texts of the dialogs', () => {
  it.each([
    [0, '0 B'], [undefined, '0 B'], [1, '1 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'],
    [1048576, '1.0 MB'], [10 * 1048576 + 1, '10.0 MB'], [1073741824, '1.0 GB'], [5 * 1099511627776, '5120.0 GB']
  ])('size %j is %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text)
  })

  it.each([
    ['http://h/p/photo.large.png', 'photo', 'photo'],
    ['http://h/p/photo', 'photo', 'image_42'],
    ['http://h/', '', 'image_42']
  ])('names %s', (address, title, preview) => {
    expect(nameFromAddress(address)).toBe(title)
    expect(previewName(address, 42)).toBe(preview)
  })

  it('splits tags at commas, trimmed, without empty ones', () => {
    expect(tagsOf(' a, b ,,c ')).toEqual(['a', 'b', 'c'])
    expect(tagsOf('')).toEqual([])
  })

  it.each([
    ['http://127.0.0.1/a.png', 'http://127.0.0.1/a.png'],
    ['  https://example.org/a.png ', 'https://example.org/a.png'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['data:image/png;base64,AAAA', null],
    ['ftp://host/a.png', null],
    ['/files/a.png', null],
    ['not a url', null]
  ])('previews only web addresses: %s', (text, expected) => {
    expect(previewAddress(text)).toBe(expected)
  })

  it('keeps image files of the allowed types up to 10 MB and names the others', () => {
    const file = (name, type, size) => ({ name, type, size })
    const { accepted, warnings } = sortUploads([
      file('a.png', 'image/png', 10), file('big.jpg', 'image/jpeg', 11 * 1024 * 1024), file('c.svg', 'image/svg+xml', 10485760),
      file('d.bmp', 'image/bmp', 10)
    ])
    expect(accepted.map((f) => f.name)).toEqual(['a.png', 'c.svg'])
    expect(warnings).toEqual(['文件过大 (11.0MB): big.jpg，最大支持10MB', '不支持的文件类型: d.bmp'])
  })
})

describe('SVG content', () => {
  it.each([
    ['<svg width="24" height="16"></svg>', true, '尺寸: 24x16'],
    ['  <svg viewBox="0 0 32 48"><circle/></svg>  ', true, '尺寸: 32x48'],
    ['<svg width="100%" height="16" viewBox="0,0,20,10"></svg>', true, '尺寸: 20x10'],
    ['<svg width="24"></svg>', true, '尺寸: 待确定'],
    ['<svg viewBox="0 0 1"></svg>', true, '尺寸: 待确定'],
    ['<svg>', false, null],
    ['<div></div>', false, null],
    ['', false, null]
  ])('%s', (text, valid, size) => {
    expect(isValidSvg(text)).toBe(valid)
    if (valid) expect(svgSizeText(text)).toBe(size)
  })

  it('becomes an URL-encoded image address, never markup', () => {
    const text = '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>'
    const address = svgDataAddress(text)
    expect(address.startsWith('data:image/svg+xml;charset=utf-8,')).toBe(true)
    expect(address).not.toMatch(/[<>"]/)
    expect(decodeURIComponent(address.split(',').slice(1).join(','))).toBe(text)
    expect([isSvgMarkup(' <SVG viewBox="0 0 1 1"/>'), isSvgMarkup('Search'), isSvgMarkup('<svgx>')]).toEqual([true, false, false])
  })
})
