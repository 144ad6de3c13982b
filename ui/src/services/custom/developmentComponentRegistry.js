// Components under development are registered with the designer's component
// manager under their configured tag, but a tag the library already uses stays
// the library's: a folder on disk must not replace a built-in component.
import { componentManager } from '@/services/registry/ComponentManagerService.js'
import { isLibraryComponentTag } from '@/utils/libraryTags.js'

// True when registered; a library tag is refused with a console warning.
export function registerDevelopmentComponent(tag, definition) {
  if (isLibraryComponentTag(tag)) {
    console.warn(`[ExternalDevCanvas] 组件标签 ${tag} 已被组件库使用，开发中的组件不会替换它`)
    return false
  }
  componentManager.registerComponent(tag, definition)
  return true
}
