import * as ElementPlusIcons from '@element-plus/icons-vue'

// The Element Plus icon of that name, or null when the set has none.
export const elementIconOf = (name) => (Object.hasOwn(ElementPlusIcons, name) ? ElementPlusIcons[name] : null)
