// Where a component under development keeps its icon, and how its content
// becomes something an <img> or the palette can show. Only picture files
// inside the component's own folder are read.

// Picture extensions and the media type their data URLs carry.
const IMAGE_TYPES = Object.freeze({
  svg: 'svg+xml', png: 'png', jpg: 'jpeg', jpeg: 'jpeg', gif: 'gif', webp: 'webp', bmp: 'bmp', ico: 'x-icon'
})

const DEFAULT_ICON_FILES = ['icon.svg', 'icon.png', 'logo.svg', 'logo.png', 'lcon.svg']

const extensionOf = (path) => {
  const name = path.slice(path.lastIndexOf('/') + 1)
  const dot = name.lastIndexOf('.')
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : ''
}

export const isSvgPath = (path) => extensionOf(path) === 'svg'

// `relative` taken from `folder` with "." and ".." applied; null when it
// climbs above `folder`.
function inside(folder, relative) {
  const parts = []
  for (const part of relative.split('/')) {
    if (part === '' || part === '.') continue
    if (part === '..') {
      if (!parts.length) return null
      parts.pop()
    } else {
      parts.push(part)
    }
  }
  return parts.length ? `${folder}/${parts.join('/')}` : null
}

// The configured icon first ("./x" from the component folder, "../x" from the
// development folder), then the usual file names. A configured path that
// leaves the component folder or names no picture is marked `refused`.
export function iconCandidates(folder, icon) {
  const candidates = []
  if (typeof icon === 'string' && (icon.startsWith('./') || icon.startsWith('../'))) {
    const relative = icon.startsWith('./') ? icon.slice(2) : `../${icon.slice(3)}`
    const path = inside(folder, relative)
    if (!path) candidates.push({ path: `${folder}/${icon}`, refused: '图标必须位于组件目录内' })
    else if (!IMAGE_TYPES[extensionOf(path)]) candidates.push({ path, refused: '图标文件必须是图片' })
    else candidates.push({ path })
  }
  for (const file of DEFAULT_ICON_FILES) candidates.push({ path: `${folder}/${file}` })
  return candidates
}

// SVG stays text; other pictures arrive as base64 and become a data URL.
// Empty content gives null.
export function iconDataFrom(path, content) {
  if (!content) return null
  if (isSvgPath(path)) return content.trim() ? content : null
  return `data:image/${IMAGE_TYPES[extensionOf(path)]};base64,${content}`
}
