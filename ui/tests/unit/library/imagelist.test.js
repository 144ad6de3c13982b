// Markup goes through DOMPurify, which needs a faithful HTML parser.
// @vitest-environment jsdom
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import ImageList, { containerStyle, stars, substituteTemplate, renderCustomTemplate, messageCopy, searchItems, nextItemId } from '@/components/library/basic/imagelist/index.vue'
import ImageListEditor from '@/components/library/basic/imagelist/editor.vue'
import { fillImageListDefaults, switchesFrom, SWITCH_RULES, localDate, newListItem, itemDialogCopy, copiedItem, addTag } from '@/components/library/basic/imagelist/imagelistRules.js'
import config from '@/components/library/basic/imagelist/config.js'
import { quiet, recordEvents, newDatas, mountEditor, command, settle, placePart, unmountParts } from './support.js'

let events
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  unmountParts()
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const place = (overrides = {}) => placePart(ImageList, config, overrides)
const sample = () => structuredClone(config.setStyle.items)

describe('image list grid tracks', () => {
  it.each([
    [{ columns: '3', itemWidth: '150px' }, 'repeat(3, 150px)', 'start'],
    [{ columns: 'auto', itemWidth: '50%' }, 'repeat(auto-fit, 50px)', 'start'],
    [{ columns: 'auto', itemWidth: 'auto' }, 'repeat(auto-fill, minmax(280px, 1fr))', 'stretch'],
    [{ columns: 'auto', itemWidth: '' }, 'repeat(auto-fill, minmax(280px, 1fr))', 'stretch'],
    [{ columns: '4', itemWidth: '' }, 'repeat(4, 1fr)', 'stretch'],
    [{ columns: '2', itemWidth: '120px', alignContent: 'center' }, 'repeat(2, 120px)', 'center'],
    [{ columns: '2', itemWidth: '120px', alignContent: 'end' }, 'repeat(2, 120px)', 'end'],
    [{ columns: '2', itemWidth: '120px', alignContent: 'space-between' }, 'repeat(2, 120px)', 'start']
  ])('%j gives %s and %s', (datas, tracks, justify) => {
    const style = containerStyle({ layout: 'grid', gap: 16, ...datas })
    expect(style).toMatchObject({ gridTemplateColumns: tracks, justifyItems: justify, alignItems: 'start', gap: '16px' })
  })

  it('a list sets only the item alignment', () => {
    expect(containerStyle({ layout: 'list', gap: 4, alignItems: 'center' })).toEqual({ width: undefined, height: undefined, backgroundColor: undefined, gap: '4px', alignItems: 'center' })
  })
})

describe('image list stars', () => {
  it.each([
    [4.5, '★★★★☆'], [0, '☆☆☆☆☆'], [5, '★★★★★'], [7, '★★★★★'], [-2, '☆☆☆☆☆'], ['abc', '☆☆☆☆☆'], [Infinity, '★★★★★']
  ])('rating %s draws %s', (rating, drawn) => {
    expect(stars(rating)).toBe(drawn)
  })

  it('an out-of-range rating renders instead of failing', async () => {
    const { wrapper } = place({ template: 'product', showRating: true, items: [{ id: 1, title: 'a', rating: 9, reviews: 3 }] })
    await nextTick()
    expect(wrapper.find('.stars').text()).toBe('★★★★★')
    expect(wrapper.find('.rating-text').text()).toBe('9 (3条评价)')
  })
})

describe('image list custom template', () => {
  const [first] = config.setStyle.items

  it.each([
    ['{{title}} - {{ price }}', first, '美丽风景 - ￥99.00'],
    ['{{nothing}}', first, '{{nothing}}'],
    ['[{{reviews}}]', { reviews: 0 }, '[]'],
    ['{{tags}}', { tags: ['a', 'b'] }, 'a,b'],
    ['{{title}}', { title: '<b>x</b> "q" \'s\' &' }, '&lt;b&gt;x&lt;/b&gt; &quot;q&quot; &#39;s&#39; &amp;'],
    ['{{a.b}} {{(x)}}', { 'a.b': 1, '(x)': 2, ab: 3 }, '1 2'],
    ['{{a}}{{b}}', { a: '{{b}}', b: 'B' }, '{{b}}B'],
    ['', first, '']
  ])('%s over %j gives %s', (template, item, expected) => {
    expect(substituteTemplate(template, item)).toBe(expected)
  })

  it('takes out what could run code and keeps the markup', () => {
    const hostile = [
      '<div class="card" onclick="steal()"><b>ok</b>',
      '<script>steal()</script><iframe src="x"></iframe><object data="x"></object><embed src="x">',
      '<a href="javascript:steal()">a</a><a href=" JaVa&#x09;Script:steal()">b</a><a href="vbscript:x">c</a>',
      '<img src="x" onerror="steal()"><svg><a xlink:href="javascript:steal()"><text>t</text></a></svg>',
      '<a href="https://example.test/">d</a></div>'
    ].join('')
    const clean = renderCustomTemplate(hostile, {})
    expect(clean).not.toMatch(/script|iframe|object|embed|onclick|onerror|vbscript/i)
    expect(clean).toContain('<b>ok</b>')
    expect(clean).toContain('<a href="https://example.test/">d</a>')
    expect(clean).toContain('<div class="card">')
  })

  it('a hostile value shows as text and cannot complete a script address', () => {
    const item = { title: '<img src=x onerror=steal()>', link: 'javascript:steal()', part: 'script:steal()', image: 'x" onerror="steal()' }
    const html = renderCustomTemplate('<p>{{title}}</p><a href="{{link}}">a</a><a href="java{{part}}">b</a><img src="{{image}}">', item)
    const holder = document.createElement('div')
    holder.innerHTML = html
    expect(holder.querySelector('p').textContent).toBe('<img src=x onerror=steal()>')
    expect(holder.querySelector('p img')).toBeNull()
    expect([...holder.querySelectorAll('a')].map((a) => a.getAttribute('href'))).toEqual([null, null])
    expect(holder.querySelector('img').getAttribute('src')).toBe('x" onerror="steal()')
    expect(holder.querySelector('img').getAttribute('onerror')).toBeNull()
  })

  it('draws the sanitised result in the item', async () => {
    const { wrapper } = place({ template: 'custom', customTemplate: '<em class="t">{{title}}</em><script>window.ran = 1</script>' })
    await nextTick()
    expect(wrapper.find('.custom-content em.t').text()).toBe('美丽风景')
    expect(wrapper.find('.custom-content script').exists()).toBe(false)
  })
})

describe('image list message copies', () => {
  const dataUrl = (length) => `data:image/png;base64,${'A'.repeat(length)}`

  it.each([
    ['a data URL of 10,000 characters', dataUrl(10000 - 22), `data:image/png;base64,${'A'.repeat(50)}...[截断${10000 - 22}字符]`, true],
    ['a text of exactly 100 characters', 'x'.repeat(100), 'x'.repeat(100), false],
    ['an address of 101 characters', 'h'.repeat(101), `${'h'.repeat(100)}...[截断]`, true],
    ['a long data text without a comma', `data:${'z'.repeat(120)}`, `data:${'z'.repeat(95)}...[截断]`, true]
  ])('%s', (_, image, sent, truncated) => {
    expect(messageCopy({ id: 1, image })).toEqual({ id: 1, image: sent, imageSrcLength: image.length, imageTruncated: truncated })
  })

  it('an item without a picture has length 0', () => {
    expect(messageCopy({ id: 2 })).toEqual({ id: 2, imageTruncated: false, imageSrcLength: 0 })
  })

  it('getItems keeps whole pictures; getItem and searchItems send cut ones', () => {
    const image = dataUrl(500)
    const { api } = place({ items: [{ id: 1, title: '夜', image }] })
    expect(api.getItems()[0].image).toBe(image)
    expect(api.getItem(1).imageTruncated).toBe(true)
    expect(api.searchItems('夜')[0].imageTruncated).toBe(true)
    expect(api.getItem(99)).toBeNull()
  })

  it('searches titles, descriptions, authors and tags', () => {
    expect(searchItems(sample(), '夜').map((item) => item.id)).toEqual([2])
    expect(searchItems(sample(), '微距').map((item) => item.id)).toEqual([3])
    expect(searchItems(sample(), '')).toEqual([])
    expect(searchItems(undefined, 'x')).toEqual([])
  })
})

describe('image list host methods', () => {
  it('addItem ids stay unique after removals and rapid adds', () => {
    const { api, datas } = place()
    api.removeItem(1)
    const ids = [api.addItem({ title: 'a' }), api.addItem({ title: 'b' }), api.addItem({ title: 'c', id: 2 }), api.addItem({ title: 'd', id: 'own' })]
    const all = datas.items.map((item) => item.id)
    expect(new Set(all).size).toBe(all.length)
    expect(ids.at(-1)).toBe('own')
    expect(nextItemId([{ id: 1 }, { id: 3 }])).toBe(4)
  })

  it('removing an item drops it from the selection', () => {
    const { api, datas } = place({ selectable: true, multiSelect: true })
    api.selectItem(1)
    api.selectItem(2)
    expect(api.removeItem(1)).toBe(true)
    expect(api.removeItem(1)).toBe(false)
    expect(datas.selectedItems).toEqual([2])
  })

  it('refresh draws the list anew and keeps items and selection', async () => {
    const { api, datas, wrapper } = place({ selectable: true, selectedItems: [2] })
    await nextTick()
    const before = wrapper.find('.imagelist-item').element
    const items = datas.items
    api.refresh()
    expect(datas.items).toBe(items)
    await nextTick()
    expect(wrapper.find('.imagelist-item').element).not.toBe(before)
    expect(wrapper.findAll('.imagelist-item').map((item) => item.classes('selected'))).toEqual([false, true, false])
  })

  it('clicks select singly or toggle with multiSelect, and report the state after', async () => {
    const { wrapper, datas } = place({ selectable: true })
    await nextTick()
    const [first, second] = wrapper.findAll('.imagelist-item')
    await first.trigger('click')
    await first.trigger('click')
    expect(datas.selectedItems).toEqual([1])
    datas.multiSelect = true
    await second.trigger('click')
    await second.trigger('click')
    expect(events.map((event) => [event.data.type, event.data.isSelected, event.data.selectedCount])).toEqual([
      ['itemClick', true, 1], ['itemClick', true, 1], ['itemClick', true, 2], ['itemClick', false, 1]
    ])
  })

  it('a long press enters delete mode, swallows its click, and the next click leaves it', async () => {
    vi.useFakeTimers()
    const { wrapper, api } = place({ selectable: true })
    await nextTick()
    const item = wrapper.find('.imagelist-item')
    await item.trigger('mousedown', { button: 2 })
    vi.advanceTimersByTime(900)
    expect(api.isInDeleteMode()).toBe(false)
    await item.trigger('mousedown', { button: 0 })
    vi.advanceTimersByTime(800)
    await nextTick()
    expect(api.isInDeleteMode()).toBe(true)
    expect(wrapper.findAll('.delete-btn')).toHaveLength(3)
    await item.trigger('click')
    expect(api.isInDeleteMode()).toBe(true)
    await item.trigger('click')
    expect(api.isInDeleteMode()).toBe(false)
    expect(events).toEqual([])
  })

  it('its buttons draw their glyphs in i elements of the icon classes', async () => {
    const { wrapper, api } = place({ showImageOverlay: true, overlayActions: ['preview', 'share', 'rotate'] })
    await nextTick()
    const glyphs = (selector) => wrapper.findAll(selector).map((icon) => [icon.element.tagName, icon.find('svg').exists()])
    expect(wrapper.find('.image-overlay').findAll('.overlay-btn i').map((icon) => icon.classes().find((name) => name.startsWith('el-icon-'))))
      .toEqual(['el-icon-view', 'el-icon-share', 'el-icon-more'])
    const eachItem = Array(3).fill(['I', true])
    expect(glyphs('.overlay-btn .el-icon-more')).toEqual(eachItem)
    api.enterDeleteMode()
    await nextTick()
    expect(glyphs('.delete-complete-btn .el-icon-check')).toEqual([['I', true]])
    expect(glyphs('.delete-btn .el-icon-close')).toEqual(eachItem)
  })

  it('the forwarded actions reach their methods', async () => {
    const { datas } = place({ selectable: true })
    command(datas, 'setTemplate', 'product')
    command(datas, 'selectItem', 3)
    command(datas, 'removeItem', 2)
    await settle()
    expect(datas.template).toBe('product')
    expect(datas.selectedItems).toEqual([3])
    expect(datas.items.map((item) => item.id)).toEqual([1, 3])
  })

  it('its sample pictures are local, drawn without a network', () => {
    for (const item of config.setStyle.items) expect(item.image).toMatch(/^data:image\/svg\+xml/)
  })
})

describe('image list editor rules', () => {
  it('fills what is missing, keeping 0 and false where they are choices', () => {
    const datas = { gap: 0, showTitle: false, imageWidth: 0, template: '', borderRadius: 0 }
    fillImageListDefaults(datas)
    expect(datas).toMatchObject({ gap: 0, showTitle: false, imageWidth: 300, template: 'basic', borderRadius: 0, alignItems: 'start', items: [] })
  })

  it('reads the switches from the defaults without changing the data', () => {
    const datas = structuredClone(config.setStyle)
    fillImageListDefaults(datas)
    const before = JSON.stringify(datas)
    expect(switchesFrom(datas)).toEqual({ itemSize: true, style: false, colour: false, size: false })
    expect(JSON.stringify(datas)).toBe(before)
  })

  it('the switch rules set, clear and restore their keys', () => {
    const datas = { itemWidth: '90px', backgroundColor: '#000', itemBackgroundColor: '#111', titleColor: '', width: '5px', height: '6px' }
    SWITCH_RULES.itemSize(datas, false)
    SWITCH_RULES.itemSize(datas, true)
    expect([datas.itemWidth, datas.itemHeight]).toEqual(['200px', '200px'])
    SWITCH_RULES.style(datas, false)
    expect(datas).not.toHaveProperty('backgroundColor')
    expect(datas).toMatchObject({ itemBackgroundColor: '#ffffff', selectedBackgroundColor: '#e3f2fd', borderRadius: 8 })
    SWITCH_RULES.colour(datas, true)
    expect(datas.titleColor).toBe('#333333')
    SWITCH_RULES.size(datas, true)
    expect(datas.width).toBe('5px')
    SWITCH_RULES.size(datas, false)
    expect([datas.width, datas.height]).toEqual(['100%', '100%'])
  })

  it('dates a new item in local time and gives added and copied items unique ids', () => {
    const lateEvening = new Date(2024, 0, 15, 23, 30)
    expect(localDate(lateEvening)).toBe('2024-01-15')
    const items = [{ id: lateEvening.getTime() }]
    const added = newListItem(items, lateEvening)
    expect(added).toMatchObject({ title: '新项目', rating: 5, date: '2024-01-15', tags: ['标签'] })
    expect(added.id).not.toBe(items[0].id)
    items.push(added)
    const copies = [copiedItem(items[0], items, added.id)]
    copies.push(copiedItem(items[0], [...items, ...copies], added.id))
    expect(new Set([...items, ...copies].map((item) => item.id)).size).toBe(4)
    expect(copies[0].title).toBe(`${items[0].title} (副本)`)
  })

  it('keeps a rating of 0, fills an empty one, and refuses a tag twice', () => {
    expect(itemDialogCopy({ id: 1, rating: 0 })).toMatchObject({ rating: 0, reviews: 0, tags: [] })
    expect(itemDialogCopy({ id: 1, rating: '' }).rating).toBe(5)
    const tags = ['标签']
    expect(addTag(tags, ' 标签 ')).toBe('标签已存在')
    expect(addTag(tags, '   ')).toBe('')
    expect(addTag(tags, '新')).toBeNull()
    expect(tags).toEqual(['标签', '新'])
  })

  it('opening the editor on the defaults leaves its design unchanged but for the fill-ins', async () => {
    const datas = newDatas(config)
    const expected = { ...JSON.parse(JSON.stringify(datas)), alignItems: 'start' }
    const wrapper = mountEditor(ImageListEditor, datas)
    await nextTick()
    await nextTick()
    expect(JSON.parse(JSON.stringify(datas))).toEqual(expected)
    expect(wrapper.text()).toContain('当前有 3 个项目')
  })
})

describe('image list data dialogs', () => {
  const buttonIn = (root, text) => [...root.querySelectorAll('button')].find((button) => button.textContent.trim() === text)
  const dialogTitled = (title) => [...document.querySelectorAll('.el-dialog')].find((dialog) => dialog.querySelector('.el-dialog__title')?.textContent === title)

  it('adds a dated item, opens one with rating 0 unchanged, and copies it beside itself', async () => {
    const datas = newDatas(config, { items: [{ id: 7, title: '零分', rating: 0, tags: [] }] })
    const wrapper = mountEditor(ImageListEditor, datas)
    await wrapper.findAll('button').find((button) => button.text() === '编辑数据列表').trigger('click')
    await nextTick()
    const data = dialogTitled('编辑图片列表数据')
    buttonIn(data, '添加项目').click()
    await settle()
    expect(datas.items).toHaveLength(2)
    expect(datas.items[1]).toMatchObject({ title: '新项目', date: localDate() })

    buttonIn(data, '修改').click()
    await nextTick()
    const item = dialogTitled('编辑项目详情')
    expect(item.querySelector('.el-input-number input').value).toBe('0.0')
    buttonIn(item, '复制项目').click()
    await settle()
    buttonIn(item, '复制项目').click()
    await settle()
    expect(datas.items.map((entry) => entry.title)).toEqual(['零分', '零分 (副本)', '零分 (副本)', '新项目'])
    expect(new Set(datas.items.map((entry) => entry.id)).size).toBe(4)
    buttonIn(item, '保存').click()
    await nextTick()
    expect(datas.items[0]).toMatchObject({ id: 7, rating: 0 })
  })
})
