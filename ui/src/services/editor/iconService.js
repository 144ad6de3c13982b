// The catalogue of icons the pickers offer: every Element Plus icon, the
// recommended ones first, and the reading of stored icon values against it.
import * as ElementPlusIcons from '@element-plus/icons-vue'
import { parseIconValue } from '@/composables/useComponentBridge'

export const ICON_ID_PREFIX = 'element-icon-'
export const ALL_CATEGORY = '全部'
export const RECOMMENDED_CATEGORY = '推荐图标'
export const SYSTEM_CATEGORY = '系统图标'
export const DEFAULT_ICON_COLOR = '#606266'

export const RECOMMENDED_ICONS = [
  'Menu', 'House', 'User', 'Setting', 'Plus', 'Edit', 'Delete', 'Search', 'View', 'Upload', 'Download',
  'Refresh', 'Close', 'Check', 'Warning', 'Info', 'Picture', 'ChatDotRound', 'Document', 'Bell', 'Loading'
]

export class IconService {
  constructor(iconSet = ElementPlusIcons) {
    this.iconSet = iconSet
    this.icons = null
  }

  initialize() {
    if (this.icons) return this.icons
    const createdAt = new Date().toISOString()
    const recommended = new Set(RECOMMENDED_ICONS)
    const records = Object.keys(this.iconSet)
      .filter((name) => name.trim() !== '')
      .map((name) => ({
        id: ICON_ID_PREFIX + name,
        name,
        value: name,
        category: recommended.has(name) ? RECOMMENDED_CATEGORY : SYSTEM_CATEGORY,
        type: 'element-plus',
        recommended: recommended.has(name),
        createdAt
      }))
    records.sort((a, b) => (a.recommended === b.recommended ? a.name.localeCompare(b.name) : a.recommended ? -1 : 1))
    this.icons = records
    console.log('[IconService] 图标服务初始化完成，图标数量:', records.length)
    return records
  }

  getIcons({ category, search } = {}) {
    let list = [...this.initialize()]
    if (category && category !== ALL_CATEGORY) list = list.filter((icon) => icon.category === category)
    const needle = (search ?? '').toLowerCase()
    if (needle) list = list.filter((icon) => [icon.name, icon.category, icon.value].some((text) => text.toLowerCase().includes(needle)))
    return list
  }

  findIconById(id) {
    return this.initialize().find((icon) => icon.id === id) ?? null
  }

  // An icon value in any of its forms: "element-icon-Search", the bare name
  // "Search", either followed by "|" and a colour. No match gives null.
  resolveIconValue(value) {
    const parsed = parseIconValue(value)
    if (!parsed) return null
    const icon = this.findIconById(ICON_ID_PREFIX + parsed.name)
    return icon ? { icon, color: parsed.color } : null
  }

  getCategories() {
    return [ALL_CATEGORY, RECOMMENDED_CATEGORY, SYSTEM_CATEGORY]
  }
}

export const iconService = new IconService()

export default iconService
