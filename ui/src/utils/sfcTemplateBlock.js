// The body of a single-file component's outer <template> block. Templates
// nest (slot contents, v-if groups), so the block ends at the closing tag that
// balances its opening one, not at the first closing tag.
export function sfcTemplateBlock(text) {
  const open = /<template\b[^>]*>/i.exec(text)
  if (!open) return ''
  const start = open.index + open[0].length
  const tags = /<template\b[^>]*>|<\/template\s*>/gi
  tags.lastIndex = start
  let depth = 1
  let lastClose = -1
  for (let tag = tags.exec(text); tag; tag = tags.exec(text)) {
    if (tag[0][1] === '/') {
      depth -= 1
      lastClose = tag.index
      if (depth === 0) return text.slice(start, tag.index).trim()
    } else if (!tag[0].endsWith('/>')) {
      depth += 1
    }
  }
  // Unbalanced: the widest block that still ends at a closing tag.
  return lastClose >= 0 ? text.slice(start, lastClose).trim() : ''
}
