// What the component manager derives from a marketplace record and the local
// database: card states, the filtered pages and the record an install stores.

import { databaseIdOf } from '@/components/panels/RightPanel/propertyRows.js'

export const PAGE_SIZE = 10
export const DEFAULT_LOCAL_VERSION = '1.0.0'

export const CATEGORY_SYMBOLS = {
  basic: '🔘', business: '📊', custom: '⚙️', service: '🛠️', form: '📝',
  layout: '📐', navigation: '🧭', feedback: '💬', data: '📈'
}

export const categorySymbol = (category) => CATEGORY_SYMBOLS[String(category ?? '').toLowerCase()] ?? '📦'

// The names of the windows that hold a node of the installed record `id`,
// in window order.
export function windowsUsing(windows, id) {
  const uses = (nodes) => (nodes ?? []).some((node) => String(databaseIdOf(node)) === String(id) || uses(node.children))
  return (windows ?? []).filter((window) => uses(window.components)).map((window) => window.name)
}

// A question that removes the local copy names the windows it leaves with placeholders.
export function withWindowsNote(question, windowNames) {
  if (!windowNames.length) return question
  return `${question}\n\n以下窗口正在使用该组件：${windowNames.map((w) => `"${w}"`).join('、')}。移除后这些位置将显示为“组件未安装”的占位。`
}

export const uninstallQuestion = (name, windowNames) =>
  withWindowsNote(`确定要卸载组件 "${name}" 吗？\n卸载后组件将从左侧工具栏移除，但不会影响远程组件库。`, windowNames)

// Local ids are the decimal text of the marketplace id; other ids match nothing.
export function indexLocalRecords(records) {
  const byId = new Map()
  for (const record of records ?? []) {
    const id = Number(record?.id)
    if (record?.id !== '' && Number.isFinite(id)) byId.set(id, record)
  }
  return byId
}

export function withLocalState(record, localById) {
  const local = localById.get(Number(record.id))
  const localVersion = local ? local.version || DEFAULT_LOCAL_VERSION : ''
  const status = !local ? 'unused' : record.version === localVersion ? 'using' : 'needUpdate'
  return { ...record, _componentStatus: status, _isUsed: status !== 'unused', _localVersion: localVersion, _using: false, _imageError: false }
}

const SEARCHED_FIELDS = ['name', 'display_name', 'category', 'component_type', 'type']

export function filterCards(cards, text) {
  const needle = String(text ?? '').toLowerCase()
  if (!needle) return cards
  return cards.filter((card) => SEARCHED_FIELDS.some((key) => typeof card[key] === 'string' && card[key].toLowerCase().includes(needle)))
}

export const pageOf = (cards, page) => cards.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE)

// Icons that point somewhere else would be fetched from a place nobody checked.
const isCopiedIcon = (icon) => Boolean(icon) && !/^(\/|\.\/|http)/.test(icon)

export function installedRecord(full) {
  const record = {
    id: String(full.id),
    name: full.display_name,
    type: full.component_type,
    category: full.category,
    unique_id: full.unique_id,
    version: full.version,
    index_vue: full.index_vue_code || '',
    editor_vue: full.editor_vue_code || '',
    config_js: full.config_js_code || '',
    readme_md: full.readme_md_code || ''
  }
  if (isCopiedIcon(full.icon_data)) record.icon_data = full.icon_data
  return record
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]'])

// Code that will run in the designer comes over an encrypted connection only;
// the loopback address is where the test server lives.
export function isTrustedCodeAddress(address) {
  try {
    const url = new URL(address)
    return url.protocol === 'https:' || (url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname))
  } catch {
    return false
  }
}

export function announce(name, detail) {
  document.dispatchEvent(new CustomEvent(name, { detail }))
}
