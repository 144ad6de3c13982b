// A page's template markup: one element per written node, a container's
// children grouped into the slots of their sections.
import { escapeTemplateText } from './pageSourceText.js'
import { hasStyle, isSafeName, tagOf, writableNode } from './pageNodes.js'

// Section ids that cannot stand after "#" are bound as a dynamic slot name
// through the page's `sectionNames`.
function slotAttribute(section, sectionNames) {
  if (isSafeName(section)) return `#${section}`
  let key = Object.keys(sectionNames).find((k) => sectionNames[k] === section)
  if (!key) {
    key = `s${Object.keys(sectionNames).length}`
    sectionNames[key] = section
  }
  return `#[sectionNames.${key}]`
}

export function writeMarkup(nodes, depth, lines, sectionNames) {
  for (const node of nodes) {
    if (!writableNode(node)) continue
    const indent = ' '.repeat(6 + 2 * depth)
    const tag = tagOf(node.type)
    lines.push(`${indent}<${tag} id="${node.id}"`)
    lines.push(`${indent}  class="exported-component"`)
    if (hasStyle(node)) lines.push(`${indent}  :style="componentStyles['${node.id}']"`)
    lines.push(`${indent}  :datas="componentProps['${node.id}'].datas"`)
    lines.push(`${indent}>`)
    const children = Array.isArray(node.children) ? node.children : []
    if (children.length > 0) {
      if (children.some((child) => child?.targetSectionId)) {
        const groups = new Map()
        const loose = []
        for (const child of children) {
          if (!child?.targetSectionId) loose.push(child)
          else if (groups.has(child.targetSectionId)) groups.get(child.targetSectionId).push(child)
          else groups.set(child.targetSectionId, [child])
        }
        for (const [section, members] of groups) {
          lines.push(`${indent}  <template ${slotAttribute(String(section), sectionNames)}>`)
          writeMarkup(members, depth + 2, lines, sectionNames)
          lines.push(`${indent}  </template>`)
        }
        writeMarkup(loose, depth + 1, lines, sectionNames)
      } else {
        writeMarkup(children, depth + 1, lines, sectionNames)
      }
    } else if (node.content !== undefined && node.content !== null && node.content !== '') {
      lines.push(`${indent}  ${escapeTemplateText(node.content)}`)
    }
    lines.push(`${indent}</${tag}>`)
  }
}
