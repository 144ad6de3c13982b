import { parsePx } from '@/utils/length.js'

// Where the window's nodes sit in its own coordinates. A nested node's style is
// relative to its container's section, and only the page knows where that is.
export function nodePlacement(store, content) {
  const elementOf = (id) => content.value?.querySelector(`[data-component-id="${CSS.escape(id)}"]`) ?? null

  function absolutePosition(node) {
    const parent = store.findParentComponent(store.canvasComponents, node.id)
    const own = { left: parsePx(node.style?.left), top: parsePx(node.style?.top) }
    if (!parent) return own
    const base = absolutePosition(parent)
    if (!base) return null
    const pos = { left: base.left + own.left, top: base.top + own.top }
    if (node.targetSectionId) {
      const parentEl = elementOf(parent.id)
      const section = parentEl?.querySelector(`[data-section-id="${CSS.escape(node.targetSectionId)}"]`)
      if (!parentEl || !section) return null
      const p = parentEl.getBoundingClientRect()
      const s = section.getBoundingClientRect()
      pos.left += s.left - p.left
      pos.top += s.top - p.top
    }
    return pos
  }

  function sectionOffset(node) {
    const pos = absolutePosition(node)
    if (!pos) return { left: 0, top: 0 }
    return { left: pos.left - parsePx(node.style?.left), top: pos.top - parsePx(node.style?.top) }
  }

  // The guides measure nested nodes in canvas coordinates; their suggestion
  // comes back in the node's own.
  function suggestIn(update, node, rect) {
    const o = sectionOffset(node)
    const s = update({ ...rect, left: rect.left + o.left, top: rect.top + o.top }, store.canvasComponents)
    const back = { ...s }
    if (back.left !== undefined) back.left -= o.left
    if (back.top !== undefined) back.top -= o.top
    return back
  }

  return { elementOf, absolutePosition, suggestIn }
}
