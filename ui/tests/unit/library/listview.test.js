import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, newDatas, mountEditor, placeRecorded, unmountParts } from './support.js'
import config from '@/components/library/basic/listview/config.js'
import ListView, { freshId, iconOf } from '@/components/library/basic/listview/index.vue'
import Editor from '@/components/library/basic/listview/editor.vue'
import { fieldKey, newItem } from '@/components/library/basic/listview/listviewEditorRules.js'

beforeEach(quiet)
afterEach(() => {
  unmountParts()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const place = (overrides) => placeRecorded(ListView, config, overrides)

describe('list view rules', () => {
  it.each([
    ['Document|#409EFF', 'element', 'Document', '#409EFF'],
    ['element-icon-document', 'element', 'Document', ''],
    ['document', 'text', 'document', ''],
    ['😀|red', 'text', '😀', 'red'],
    ['/img/a.png|blue', 'image', '/img/a.png', 'blue'],
    ['A.PNG', 'text', 'A.PNG', ''],
    ['data:image/png;base64,AA', 'image', 'data:image/png;base64,AA', '']
  ])('the icon %j is drawn as %s', (value, kind, shown, colour) => {
    const icon = iconOf(value)
    expect([icon.kind, icon.value, icon.colour]).toEqual([kind, shown, colour])
  })

  it.each([
    ['Remark Text', [], 'remark_text'],
    ['描述', [], 'field_1'],
    ['备注', [{ key: 'field_1' }], 'field_2']
  ])('the label %j gives the key %j', (label, fields, key) => {
    expect(fieldKey(label, fields).key).toBe(key)
  })

  it.each([['', '请填写字段名称'], ['Name', '字段名称不能使用保留字段：id, icon, name'], ['Type', '字段名称已存在']])('refuses the label %j', (label, error) => {
    expect(fieldKey(label, [{ key: 'type' }]).error).toBe(error)
  })

  it('new ids stay unique, in the editor and under rapid host adds', () => {
    expect(newItem([{ id: 2 }, { id: 3 }], []).id).toBe(4)
    const now = Date.now()
    vi.spyOn(Date, 'now').mockReturnValue(now)
    expect(freshId([{ id: now }, { id: now + 1 }])).toBe(now + 2)
  })
})

describe('the list view', () => {
  it('adds items fast with distinct ids and keys cards without an id by place', async () => {
    const { api, datas, wrapper } = place({ listData: [{ name: '无编号' }, { name: '也无编号' }] })
    vi.spyOn(Date, 'now').mockReturnValue(1000)
    api.addItem({ name: 'a' })
    api.addItem({ name: 'b', id: 0 })
    expect(datas.listData.slice(2).map((entry) => entry.id)).toEqual([1000, 1001])
    await nextTick()
    expect(wrapper.findAll('.list-item').map((card) => card.text())).toEqual(['无编号', '也无编号', 'a', 'b'])
  })

  it('selects by click, toggles by Ctrl-click in multiple mode, and sends the new selection', async () => {
    const { wrapper, datas, events, api } = place({ multiSelect: true })
    await nextTick()
    const cards = wrapper.findAll('.list-item')
    await cards[0].trigger('click')
    await cards[1].trigger('click', { ctrlKey: true })
    await cards[0].trigger('click', { ctrlKey: true })
    expect(datas.selectedItems).toEqual([2])
    expect(events.map((event) => event.data.selectedItems)).toEqual([[1], [1, 2], [2]])
    api.removeItem('2')
    expect(datas.listData).toHaveLength(2)
  })
})

describe('the list view editor', () => {
  it('adds a field with a Chinese label under field_1, changing customFields at once', async () => {
    const datas = newDatas(config)
    const wrapper = mountEditor(Editor, datas)
    await wrapper.findAll('button').find((found) => found.text() === '编辑数据').trigger('click')
    await nextTick()
    const input = document.querySelector('.field-input input')
    input.value = '描述'
    input.dispatchEvent(new Event('input'))
    await nextTick()
    ;[...document.querySelectorAll('.el-dialog button')].find((found) => found.textContent.trim() === '添加字段').click()
    await nextTick()
    expect(datas.customFields.at(-1)).toEqual({ key: 'field_1', label: '描述' })
  })
})
