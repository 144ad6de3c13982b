// Rules of the basic table's property editor, apart from the dialogs so they
// can be checked without a window.
import { tagOf } from './index.vue'

// kind → [name, tag colour, config defaults]
export const KINDS = {
  text: ['文本', 'info', {}],
  input: ['输入框', 'primary', { type: 'text', placeholder: '请输入' }],
  button: ['按钮', 'success', { buttons: [] }],
  tag: ['标签', 'warning', { tagMapping: {} }],
  select: ['选择器', 'primary', { options: [], placeholder: '请选择' }],
  switch: ['开关', 'success', { activeText: '开启', inactiveText: '关闭' }],
  link: ['链接', 'info', { type: 'primary', target: '_blank' }],
  image: ['图片', 'danger', { width: 50, height: 50, fit: 'cover' }]
}
export const KIND_OPTIONS = Object.entries(KINDS).map(([value, [label]]) => [label, value])
export const kindName = (type) => (Object.hasOwn(KINDS, type) ? KINDS[type][0] : '未知')
export const kindColour = (type) => (Object.hasOwn(KINDS, type) ? KINDS[type][1] : 'info')

export const copy = (value) => JSON.parse(JSON.stringify(value ?? null))
const listOf = (value) => (Array.isArray(value) ? value : [])
const configOf = (column) => (column?.config && typeof column.config === 'object' ? column.config : {})

// A kind's defaults fill only what the config lacks; a former kind's stay.
export function applyKind(column) {
  if (!column.config || typeof column.config !== 'object') column.config = {}
  const defaults = Object.hasOwn(KINDS, column.type) ? KINDS[column.type][2] : {}
  for (const [key, value] of Object.entries(defaults)) if (!(key in column.config)) column.config[key] = copy(value)
  return column
}

export function configSummary(column) {
  const config = configOf(column)
  switch (column.type) {
    case 'button': return ` 按钮: ${listOf(config.buttons).length}个 `
    case 'tag': return ` 标签映射: ${Object.keys(config.tagMapping ?? {}).length}个 `
    case 'select': return ` 选项: ${listOf(config.options).length}个 `
    case 'input': return ` 类型: ${config.type || 'text'}`
    case 'switch': return `${config.activeText || '开启'} / ${config.inactiveText || '关闭'}`
    case 'link': return `${config.type || 'primary'} 链接 `
    case 'image': return `${config.width || 50}x${config.height || 50}`
    default: return '基础文本列'
  }
}

export const newColumn = () => ({
  prop: '', label: '', width: 120, type: 'text', sortable: true, align: 'left', headerAlign: 'left', fixed: false, resizable: true, showOverflowTooltip: true, config: {}
})

// The message for a field name another column already uses, or ''.
export function propError(columns, prop, editingIndex) {
  if (!prop) return ''
  const taken = columns.some((column, index) => index !== editingIndex && column.prop === prop)
  return taken ? `字段名 "${prop}" 已存在，请使用其他名称` : ''
}

const STATUS_MAPPING = { active: { type: 'success', text: '激活' }, inactive: { type: 'danger', text: '禁用' }, pending: { type: 'warning', text: '待审核' } }
const resetColumn = (prop, label, width, type, more) => ({
  prop, label, width, type, sortable: true, align: 'left', headerAlign: 'left', fixed: false, resizable: true, showOverflowTooltip: true, config: {}, ...more
})
export const resetColumns = () => [
  resetColumn('name', '姓名', 120, 'text'),
  resetColumn('age', '年龄', 80, 'text', { align: 'center', headerAlign: 'center' }),
  resetColumn('status', '状态', 100, 'tag', { sortable: false, align: 'center', headerAlign: 'center', showOverflowTooltip: false, config: { tagMapping: copy(STATUS_MAPPING) } })
]

export const COMMON_MAPPINGS = {
  status: [
    ['1', '启用', 'success'], ['0', '禁用', 'danger'], ['active', '活跃', 'success'], ['inactive', '非活跃', 'info'],
    ['pending', '待处理', 'warning'], ['success', '成功', 'success'], ['error', '错误', 'danger'], ['warning', '警告', 'warning']
  ],
  people: [['张三', 'VIP客户', 'warning'], ['李四', '普通用户', 'info'], ['王五', '新用户', 'success'], ['赵六', '管理员', 'danger'], ['钱七', '测试用户', 'default']]
}

// Adds the entries whose values have none yet; answers how many.
export function addMappings(mapping, entries) {
  let added = 0
  for (const [value, text, type] of entries) {
    if (Object.hasOwn(mapping, value)) continue
    mapping[value] = { text, type }
    added += 1
  }
  return added
}

// Sample data stays local: the program works offline.
export const SAMPLE_MAIL_DOMAIN = 'example.local'
const sampleImage = (n) => `data:image/svg+xml,${encodeURIComponent(
  `<svg xmlns="http://www.w3.org/2000/svg" width="50" height="50"><rect width="50" height="50" fill="#dcdfe6"/><text x="25" y="31" font-size="14" text-anchor="middle" fill="#606266">图${n}</text></svg>`
)}`

function sampleValue(column, n) {
  const config = configOf(column)
  switch (column.type) {
    case 'text':
      if (column.prop === 'name') return `用户${n}`
      if (column.prop === 'age') return 20 + 5 * n
      return `示例${column.prop}${n}`
    case 'input':
      if (config.type === 'email') return `user${n}@${SAMPLE_MAIL_DOMAIN}`
      if (config.type === 'number') return 10 * n
      return `输入内容${n}`
    case 'tag': {
      const keys = Object.keys(config.tagMapping ?? {})
      return keys.length ? keys[n % keys.length] : 'active'
    }
    case 'select': {
      const options = listOf(config.options)
      return options.length ? options[n % options.length].value : ''
    }
    case 'switch': return n % 2 === 1
    case 'link': return `链接${n}`
    case 'image': return sampleImage(n)
    default: return `数据${n}`
  }
}

export const sampleRows = (columns) =>
  [1, 2, 3, 4, 5].map((n) => Object.fromEntries([['id', n], ...columns.map((column) => [column.prop, sampleValue(column, n)])]))

export function newRow(columns) {
  return Object.fromEntries(columns.map((column) => {
    if (column.type === 'switch') return [column.prop, false]
    if (column.type === 'select') return [column.prop, listOf(configOf(column).options)[0]?.value ?? '']
    return [column.prop, '']
  }))
}

const isEmpty = (value) => value === undefined || value === null || value === ''
// What the data manager shows in a cell: [kind of display, text, tag type].
export function displayOf(column, value) {
  const config = configOf(column)
  switch (column.type) {
    case 'tag': { const tag = tagOf(value, config.tagMapping); return ['tag', tag.text, tag.type] }
    case 'switch': return value ? ['tag', '开启', 'success'] : ['tag', '关闭', 'danger']
    case 'select': {
      const option = listOf(config.options).find((entry) => entry.value === value)
      return ['text', option ? option.label : isEmpty(value) ? '-' : String(value)]
    }
    case 'image': return isEmpty(value) ? ['text', '-'] : ['image', value]
    case 'link': return ['link', isEmpty(value) ? '链接' : String(value), config.type || 'primary']
    default: return ['text', isEmpty(value) ? '-' : String(value)]
  }
}

export const isMailAddress = (text) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text)
