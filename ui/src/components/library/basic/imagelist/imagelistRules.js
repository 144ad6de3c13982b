// The image list editor's fill-ins, switch rules and item operations.
import { deepClone } from '@/utils/deepClone.js'
import { uniqueTimeId } from '../../shared/timeIds.js'

// "Missing" is absent, empty or 0, except for the keys where 0 and false are
// choices a user makes.
const FILL_INS = {
  template: 'basic', layout: 'grid', columns: 'auto', gap: 16, alignItems: 'start', imageWidth: 300, imageHeight: 200,
  imageObjectFit: 'cover', showTitle: true, showDescription: true, clickable: true, shadow: 'hover', width: '100%', height: '100%',
  items: [], selectedItems: [], itemBackgroundColor: '#ffffff', selectedBackgroundColor: '#e3f2fd', borderRadius: 8,
  titleColor: '#333333', descriptionColor: '#666666', priceColor: '#e53e3e', tagColor: '#1976d2'
}
const ABSENT_ONLY = new Set(['gap', 'showTitle', 'showDescription', 'clickable', 'borderRadius'])

export function fillImageListDefaults(datas) {
  for (const [key, value] of Object.entries(FILL_INS)) {
    const missing = ABSENT_ONLY.has(key) ? datas[key] === undefined : !datas[key]
    if (missing) datas[key] = structuredClone(value)
  }
}

const COLOURS = { titleColor: '#333333', descriptionColor: '#666666', priceColor: '#e53e3e', tagColor: '#1976d2' }

// The editor's four switches as the data stand; reading them changes nothing.
export const switchesFrom = (datas) => ({
  itemSize: Boolean(datas.itemWidth || datas.itemHeight),
  style: Boolean(datas.backgroundColor || (datas.itemBackgroundColor && datas.itemBackgroundColor !== '#ffffff')),
  colour: Boolean((datas.titleColor && datas.titleColor !== '#333333') || (datas.descriptionColor && datas.descriptionColor !== '#666666')),
  size: !(datas.width === '100%' && datas.height === '100%')
})

// What turning a switch on or off does to the data.
export const SWITCH_RULES = {
  itemSize(datas, on) {
    if (on) {
      if (!datas.itemWidth) datas.itemWidth = '200px'
      if (!datas.itemHeight) datas.itemHeight = '200px'
    } else {
      delete datas.itemWidth
      delete datas.itemHeight
    }
  },
  style(datas, on) {
    if (on) {
      if (!datas.itemBackgroundColor) datas.itemBackgroundColor = '#ffffff'
      if (!datas.selectedBackgroundColor) datas.selectedBackgroundColor = '#e3f2fd'
      if (datas.borderRadius === undefined) datas.borderRadius = 8
    } else {
      delete datas.backgroundColor
      Object.assign(datas, { itemBackgroundColor: '#ffffff', selectedBackgroundColor: '#e3f2fd', borderRadius: 8 })
    }
  },
  colour(datas, on) {
    for (const [key, value] of Object.entries(COLOURS)) {
      if (!on || !datas[key]) datas[key] = value
    }
  },
  size(datas, on) {
    if (on) return
    datas.width = '100%'
    datas.height = '100%'
  }
}

const pad = (n) => String(n).padStart(2, '0')
// The user's own calendar day, not the one in UTC.
export const localDate = (date = new Date()) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`

const idsOf = (items) => items.map((item) => item.id)

export const newListItem = (items, now = new Date()) => ({
  id: uniqueTimeId(idsOf(items), now.getTime()),
  title: '新项目', description: '项目描述', image: '', price: '￥0.00', rating: 5, reviews: 0,
  tags: ['标签'], author: '作者', date: localDate(now), size: '1MB'
})

// The item dialog's working copy; a rating of 0 is a rating and stays.
export function itemDialogCopy(item) {
  const copy = deepClone(item)
  if (!Array.isArray(copy.tags)) copy.tags = []
  if (copy.rating === undefined || copy.rating === null || copy.rating === '') copy.rating = 5
  if (copy.reviews === undefined || copy.reviews === null || copy.reviews === '') copy.reviews = 0
  return copy
}

export const copiedItem = (edited, items, now = Date.now()) => ({
  ...deepClone(edited), id: uniqueTimeId(idsOf(items), now), title: `${edited.title} (副本)`
})

// Answers the warning that refuses the tag, or null once it is added.
export function addTag(tags, text) {
  const tag = String(text ?? '').trim()
  if (!tag) return ''
  if (tags.includes(tag)) return '标签已存在'
  tags.push(tag)
  return null
}
