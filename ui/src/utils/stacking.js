// One above the highest or one below the lowest z-index of the top-level nodes.
export function zIndexFor(nodes, where) {
  const levels = nodes.map((n) => parseInt(n.style?.zIndex, 10) || 0)
  if (levels.length === 0) return where === 'front' ? 1 : -1
  return where === 'front' ? Math.max(...levels) + 1 : Math.min(...levels) - 1
}
