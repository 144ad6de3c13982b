// The carousel editor's fill-ins and slide operations, apart from the form.
import { uniqueTimeId } from '../../shared/timeIds.js'
import config from './config.js'

const SLIDE_FIELDS = { linkTarget: '_blank', imageUrl: '', alt: '', linkUrl: '', title: '' }
const FILL_ABSENT = { initialIndex: 0, autoplay: true, pauseOnHover: true, loop: true, motionBlur: false }
const FILL_EMPTY = {
  height: '300px', interval: 3000, trigger: 'hover', type: '', direction: 'horizontal', arrow: 'hover',
  indicatorPosition: '', cardScale: 0.83, borderRadius: '4px', boxShadow: '0 2px 12px rgba(0, 0, 0, 0.1)'
}

export function fillCarouselDefaults(datas) {
  if (!Array.isArray(datas.carouselItems) || datas.carouselItems.length === 0) {
    datas.carouselItems = structuredClone(config.setStyle.carouselItems)
  }
  for (const item of datas.carouselItems) {
    for (const [field, value] of Object.entries(SLIDE_FIELDS)) {
      if (item[field] === undefined) item[field] = value
    }
  }
  for (const [key, value] of Object.entries(FILL_ABSENT)) {
    if (datas[key] === undefined) datas[key] = value
  }
  for (const [key, value] of Object.entries(FILL_EMPTY)) {
    if (datas[key] === undefined || datas[key] === '' || datas[key] === 0 || datas[key] === null) datas[key] = value
  }
}

export const newSlide = (items) => ({
  id: String(uniqueTimeId(items.map((item) => item.id))),
  imageUrl: '',
  alt: `轮播图片 ${items.length + 1}`,
  linkUrl: '',
  linkTarget: '_blank',
  title: ''
})

// Answers the warning that refuses the deletion, or null once it is done.
export function deleteSlide(datas, index) {
  const items = datas.carouselItems
  if (items.length <= 1) return '至少需要保留一个轮播项'
  items.splice(index, 1)
  if (datas.initialIndex >= items.length) datas.initialIndex = Math.max(0, items.length - 1)
  return null
}

// Answers the warning that keeps the slide editor open, or null once the
// slide is in the list. `editIndex` is the slide opened for editing, -1 to add.
export function saveSlide(datas, edited, editIndex) {
  if (!String(edited.id ?? '').trim()) return '请输入轮播项ID'
  if (!String(edited.alt ?? '').trim()) return '请输入图片标题'
  const items = datas.carouselItems
  const clash = items.findIndex((item, index) => index !== editIndex && String(item.id) === String(edited.id))
  if (clash >= 0) return 'ID已存在，请使用其他ID'
  if (editIndex < 0) items.push({ ...edited })
  else items.splice(editIndex, 1, { ...edited })
  return null
}
