// How a stored field value is found again: against the first page of the
// image library or the icon catalogue. Resolving only reads; nothing here
// adds to the user's library.
import { iconService } from '@/services/editor/iconService.js'

const isLocalPath = (value) => value.startsWith('src/') || value.startsWith('/')
const isWebAddress = (value) => /^https?:\/\//i.test(value)

// {id, url} for a value, with the library's image record when it is one, or
// {error} with the text shown under the field.
export function resolveByAddress(value, resourceType, images) {
  if (!value) return { id: '', url: '' }
  if (resourceType === 'icons') {
    const found = iconService.resolveIconValue(value)
    if (found) return { id: found.icon.id, url: value }
    if (!value.includes('/')) {
      console.log('[ResourceEditor] 使用Element Plus图标名称:', value)
      return { id: '', url: value }
    }
    return { error: '找不到匹配的图标' }
  }
  const image = images.find((entry) => entry.url === value)
  if (image) return { id: String(image.id), url: value, image }
  if (isWebAddress(value)) {
    console.log('[ResourceEditor] 使用外部图片地址:', value)
    return { id: '', url: value }
  }
  if (isLocalPath(value)) {
    console.log('[ResourceEditor] 使用本地资源路径:', value)
    return { id: '', url: value }
  }
  return { error: '找不到匹配的资源' }
}

// The address or icon name of a stored id; icon ids may be given in their
// short forms and may carry "|" and a colour.
export function resolveById(value, resourceType, images) {
  if (!value) return { url: '' }
  if (resourceType === 'icons') {
    const found = iconService.resolveIconValue(value)
    return found ? { url: found.icon.name } : { url: '', error: '找不到对应的图标' }
  }
  const image = images.find((entry) => String(entry.id) === String(value))
  return image ? { url: image.url, image } : { url: '', error: '找不到对应的图片' }
}

// What the field stores for a choice made in the picker.
export function fieldChoice(item, resourceType) {
  const id = resourceType === 'icons' && item.color ? `${item.id}|${item.color}` : String(item.id)
  const url = resourceType === 'icons' ? item.name : item.url
  return { id, url }
}
