// Components under development are registered with the designer's component
// manager under their configured tag, but a tag the library already uses stays
// the library's: a folder on disk must not replace a built-in component.
import { componentManager } from '@/services/ComponentManagerService.js'

const ownTags = new Set()

export function isLibraryTag(tag) {
  if (ownTags.has(tag)) return false
  const key = componentManager.normalizeComponentType(tag)
  return componentManager.componentInstances.has(key) || componentManager.getComponentConfig(tag) !== null
}

// True when registered; a library tag is refused with a console warning.
export function registerDevelopmentComponent(tag, definition) {
  if (isLibraryTag(tag)) {
    console.warn(`[ExternalDevCanvas] 组件标签 ${tag} 已被组件库使用，开发中的组件不会替换它`)
    return false
  }
  componentManager.registerComponent(tag, definition)
  ownTags.add(tag)
  return true
}
