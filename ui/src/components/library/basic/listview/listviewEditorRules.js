// Rules of the list view's property editor, apart from the form so they can
// be checked without a window.
import { firstUnused } from '../../shared/optionList.js'
import config from './config.js'

export const DEFAULT_FIELDS = config.setStyle.customFields

const item = (id, icon, name, type, size, date, fileType) => ({ id, icon, name, type, size, date, fileType })
export const defaultItems = () => [
  item(1, 'Document', '项目文档.docx', 'Microsoft Word 文档', '2.5 MB', '今天 14:30', 'document'),
  item(2, 'Picture', '设计图.png', 'PNG 图像', '1.8 MB', '今天 12:15', 'image'),
  item(3, 'Folder', '组件源码', '文件夹', '--', '昨天 16:45', 'folder')
]

export const EDITOR_DEFAULTS = {
  customFields: DEFAULT_FIELDS,
  showIcon: true,
  showType: true,
  showSize: true,
  showDate: true,
  selectable: true,
  multiSelect: false,
  iconSize: 20,
  itemSpacing: 8,
  selectedItems: [],
  viewMode: 'detail'
}

export const STYLE_DEFAULTS = {
  backgroundColor: '#f8f9fa',
  itemBackgroundColor: '#ffffff',
  selectedBackgroundColor: '#e3f2fd',
  textColor: '#333333',
  secondaryTextColor: '#666666',
  selectedTextColor: '#1976d2',
  iconColor: '#606266',
  selectedIconColor: '#1976d2',
  borderColor: '#e9ecef',
  selectedBorderColor: '#2196f3',
  borderRadius: 8
}

// An empty colour counts as the default.
export const styleCustomised = (datas) =>
  Object.entries(STYLE_DEFAULTS).some(([key, value]) => datas[key] !== undefined && datas[key] !== '' && datas[key] !== value)
export const sizeCustomised = (datas) => ['width', 'height'].some((key) => datas[key] !== undefined && datas[key] !== '100%')

const RESERVED = ['id', 'icon', 'name']

// The key of a new field from its label: lower letters, a to z, 0 to 9 and
// "_"; a label with none of them (a Chinese one) gets "field_<n>".
export function fieldKey(label, fields) {
  const text = String(label ?? '').trim()
  if (!text) return { error: '请填写字段名称' }
  const taken = fields.map((field) => field.key)
  const key = text.toLowerCase().replace(/\s+/g, '_').replace(/[^a-z0-9_]/g, '') || firstUnused(taken, (n) => `field_${n}`)
  if (RESERVED.includes(key)) return { error: `字段名称不能使用保留字段：${RESERVED.join(', ')}` }
  if (taken.includes(key)) return { error: '字段名称已存在' }
  return { key, label: text }
}

const NEW_FIELD_VALUES = { type: '未知类型', size: '0 KB', date: '刚刚', fileType: 'document' }

export function newItem(items, fields) {
  const taken = new Set(items.map((entry) => entry.id))
  let id = items.length + 1
  while (taken.has(id)) id += 1
  const entry = { id, icon: 'Document', name: `新项目${items.length + 1}` }
  for (const field of fields) entry[field.key] = Object.hasOwn(NEW_FIELD_VALUES, field.key) ? NEW_FIELD_VALUES[field.key] : ''
  return entry
}
