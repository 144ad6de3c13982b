// A page's template markup: one element per written node, a container's
// children grouped into the slots of their sections.
import { escapeTemplateText, indent } from './pageSourceText.js'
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

// A type's tag follows from the type alone: each is worked out once while
// the program runs, not for every page.
const tags = new Map()

function writeNodes(nodes, depth, page) {
  const { lines, sectionNames } = page
  const pad = indent(3 + depth)
  for (const node of nodes) {
    if (!writableNode(node)) continue
    let tag = tags.get(node.type)
    if (tag === undefined) {
      tag = tagOf(node.type)
      // only texts are kept, never a design's own objects
      if (typeof node.type === 'string') tags.set(node.type, tag)
    }
    lines.push(`${pad}<${tag} id="${node.id}"`)
    lines.push(`${pad}  class="exported-component"`)
    if (hasStyle(node)) lines.push(`${pad}  :style="componentStyles['${node.id}']"`)
    lines.push(`${pad}  :datas="componentProps['${node.id}'].datas"`)
    lines.push(`${pad}>`)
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
          lines.push(`${pad}  <template ${slotAttribute(String(section), sectionNames)}>`)
          writeNodes(members, depth + 2, page)
          lines.push(`${pad}  </template>`)
        }
        writeNodes(loose, depth + 1, page)
      } else {
        writeNodes(children, depth + 1, page)
      }
    } else if (node.content !== undefined && node.content !== null && node.content !== '') {
      lines.push(`${pad}  ${escapeTemplateText(node.content)}`)
    }
    lines.push(`${pad}</${tag}>`)
  }
}

// The template lines of a page's nodes, and the slot names they bind through
// `sectionNames`.
export function pageMarkup(components) {
  const page = { lines: [], sectionNames: {} }
  writeNodes(components, 0, page)
  return { lines: page.lines, sectionNames: page.sectionNames }
}
