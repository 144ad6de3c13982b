// The palette's pure rules: which entries it offers, what a drag carries and
// how an entry's icon text is drawn.

export function visibleCategories(categories, registry, searchText) {
  const query = String(searchText ?? '').trim().toLowerCase()
  const offered = (entry) => registry.get(entry.name)?.isServiceComponent !== true
  const matches = (entry) =>
    !query || String(entry.text ?? '').toLowerCase().includes(query) || String(entry.name ?? '').toLowerCase().includes(query)
  return categories.map((category) => ({
    ...category,
    components: category.components.filter((entry) => offered(entry) && matches(entry))
  }))
}

// The drag payload of an entry, or null when the registry has no
// configuration for it.
export function dragDataFor(entry, registry) {
  const config = registry.get(entry.name)
  if (!config) return null
  const defaultProps = { datas: config.setStyle ?? {} }
  if (config._isDatabaseComponent) {
    defaultProps._isDatabaseComponent = true
    defaultProps._databaseId = config._databaseId
  }
  return { action: 'add', type: `ov-${entry.name}`, label: entry.text, name: entry.name, defaultProps }
}

// "svg": an SVG document in the text; "image": an address; "element": the
// name of an Element Plus icon.
export function iconKindOf(icon) {
  const text = String(icon ?? '')
  if (text.includes('<svg')) return 'svg'
  if (text.startsWith('data:') || text.startsWith('./') || text.endsWith('.svg')) return 'image'
  return 'element'
}

// SVG markup is only ever drawn as an image, never put into the page.
export const svgDataUrl = (svg) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`
