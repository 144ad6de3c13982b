// A document opened from a search hit opens at what was searched for: the
// first place of the words in the shown text is selected and scrolled into
// the middle of the view. Answers whether the words were found.
export function revealMatch(root, words) {
  const needle = String(words ?? '').trim().toLowerCase()
  if (!root || !needle) return false
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT)
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.data.toLowerCase().indexOf(needle)
    if (at < 0) continue
    const range = document.createRange()
    range.setStart(node, at)
    range.setEnd(node, at + needle.length)
    const selection = window.getSelection()
    selection.removeAllRanges()
    selection.addRange(range)
    node.parentElement.scrollIntoView({ block: 'center' })
    return true
  }
  return false
}
