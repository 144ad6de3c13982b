import config from './config.js'

const PLAIN_FORMATS = {
  date: 'YYYY-MM-DD',
  datetime: 'YYYY-MM-DD HH:mm:ss',
  datetimerange: 'YYYY-MM-DD HH:mm:ss',
  year: 'YYYY',
  month: 'YYYY-MM'
}
const CHINESE_FORMATS = {
  date: 'YYYY年MM月DD日',
  datetime: 'YYYY年MM月DD日 HH:mm:ss',
  datetimerange: 'YYYY年MM月DD日 HH:mm:ss',
  year: 'YYYY年',
  month: 'YYYY年MM月'
}

// A new kind brings its formats ("dates" and "week" keep theirs) and no value.
export function applyType(datas, type) {
  if (Object.hasOwn(PLAIN_FORMATS, type)) {
    datas.format = PLAIN_FORMATS[type]
    datas.valueFormat = PLAIN_FORMATS[type]
  }
  datas.value = ''
  datas.startValue = ''
  datas.endValue = ''
}

export function applyChineseFormat(datas, on) {
  if (!on) {
    applyType(datas, datas.type)
    return
  }
  if (Object.hasOwn(CHINESE_FORMATS, datas.type)) datas.format = CHINESE_FORMATS[datas.type]
}

export const DEFAULT_SHORTCUTS = config.setStyle.shortcuts

export function checkShortcuts(list) {
  if (!list.length) return '至少需要一个快捷选项'
  if (list.some((entry) => !String(entry.text ?? '').trim())) return '所有快捷选项都必须填写显示文本'
  if (list.some((entry) => entry.type === 'custom' && !String(entry.value ?? '').trim())) return '自定义类型的快捷选项必须填写自定义值'
  return ''
}
