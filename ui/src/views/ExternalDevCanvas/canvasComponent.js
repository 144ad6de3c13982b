// What the debug canvas keeps of the component it shows: the property object
// built from its configuration, the mirror handed to the canvas, and the rule
// that a component under development never takes a library component's tag.
import { libraryTagClaimedBy, libraryTagTakenMessage } from '@/utils/libraryTags.js'

export const DEFAULT_FRAME_SIZE = { width: 300, height: 200 }
export const START_POSITION = { x: 100, y: 100 }

export function propertiesFrom(config = {}) {
  const setStyle = config.setStyle ?? {}
  return {
    id: 'external-' + (config.unique_id || Date.now()),
    componentName: setStyle.componentName ?? '',
    ...setStyle,
    text: setStyle.text ?? config.text ?? 'Button',
    disabled: setStyle.disabled ?? false,
    backgroundColor: setStyle.backgroundColor ?? '#F56C6C',
    textColor: setStyle.textColor ?? 'white',
    _componentType: config.component,
    _version: config.version,
    _description: config.description
  }
}

// After a file changed: the values the user set stay, keys the new
// configuration brings join, and what describes the component follows it.
export function refreshedProperties(current, config) {
  const fresh = propertiesFrom(config)
  return { ...fresh, ...current, id: current.id, _componentType: fresh._componentType, _version: fresh._version, _description: fresh._description }
}

export function frameSizeFrom(config = {}) {
  const size = config.defaultSize
  return {
    width: Number(size?.width) > 0 ? Number(size.width) : DEFAULT_FRAME_SIZE.width,
    height: Number(size?.height) > 0 ? Number(size.height) : DEFAULT_FRAME_SIZE.height
  }
}

// Makes `mirror` hold exactly the keys and values of `properties`.
export function syncMirror(mirror, properties) {
  for (const key of Object.keys(mirror)) if (!Object.hasOwn(properties ?? {}, key)) delete mirror[key]
  Object.assign(mirror, properties ?? {})
}

export function refuseLibraryTag(config) {
  const tag = libraryTagClaimedBy(config)
  if (tag) throw new Error(`${libraryTagTakenMessage(tag)}，请在config.js中为component换一个以 ov- 开头的新名称`)
}
