// SVG text typed or stored by the user is only ever drawn as an image from a
// data address, never inserted into the page as markup.

export const isSvgMarkup = (text) => typeof text === 'string' && /^<svg[\s>/]/i.test(text.trim())

export function isValidSvg(text) {
  if (typeof text !== 'string') return false
  const trimmed = text.trim()
  return trimmed.startsWith('<svg') && trimmed.includes('</svg>')
}

export const svgDataAddress = (text) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(text.trim())}`

const attribute = (text, name) => new RegExp(`<svg[^>]*\\s${name}\\s*=\\s*["']([^"']*)["']`, 'i').exec(text)?.[1]
const isNumber = (value) => value !== undefined && value.trim() !== '' && Number.isFinite(Number(value))

export function svgSizeText(text) {
  const width = attribute(text, 'width')
  const height = attribute(text, 'height')
  if (isNumber(width) && isNumber(height)) return `尺寸: ${width}x${height}`
  const box = (attribute(text, 'viewBox') ?? '').trim().split(/[\s,]+/).filter(Boolean)
  if (box.length >= 4) return `尺寸: ${box[2]}x${box[3]}`
  return '尺寸: 待确定'
}
