// How the panels name a node in their lists: name, kind, the tail of the id
// and a mark for hidden nodes.
export function nodeLabel({ id, name, visible }, kind) {
  const hidden = visible === false ? ' [隐藏]' : ''
  return `${name || '未命名'} (${kind}) - ${String(id).slice(-8)}${hidden}`
}
