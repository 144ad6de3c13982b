// The rewrites a component source goes through before an export ships it:
// its own name option, the imports it keeps commented out for the editor, and
// the global API that user-made components are written against.
import { scanCode } from '@/utils/codeScanner.js'

const SCRIPT_BLOCK = /(<script\b[^>]*>)([\s\S]*?)<\/script>/gi

// The script blocks of a single-file component with their offsets; a text
// without any is taken as one script.
function scriptBlocks(text) {
  const blocks = [...text.matchAll(SCRIPT_BLOCK)].map((match) => ({
    start: match.index + match[1].length,
    code: match[2]
  }))
  return blocks.length ? blocks : [{ start: 0, code: text }]
}

// The script with every text, comment, template and regular expression masked
// by "_" (same length), and a lookup of the segment that starts at an offset.
function maskedScript(code) {
  let masked = ''
  const startsAt = new Map()
  for (const segment of scanCode(code).segments) {
    startsAt.set(masked.length, segment)
    masked += segment.kind === 'code' ? segment.text : '_'.repeat(segment.text.length)
  }
  return { masked, startsAt }
}

const unquote = (literal) => literal.slice(1, -1).replace(/\\(.)/g, '$1')
const OPENERS = '([{'
const CLOSERS = ')]}'

// The literal of the `name` key among the direct members of the object literal
// whose "{" stands at `open`: {keyStart, end} within the script, or null.
function nameMemberOf(masked, startsAt, open) {
  let depth = 0
  for (let i = open; i < masked.length; i++) {
    const c = masked[i]
    if (OPENERS.includes(c)) depth++
    else if (CLOSERS.includes(c) && --depth === 0) return null
    if (depth !== 1 || (c !== '{' && c !== ',') || (c === '{' && i !== open)) continue
    const keyStart = i + 1 + /^\s*/.exec(masked.slice(i + 1))[0].length
    const keySegment = startsAt.get(keyStart)
    let afterKey
    if (/^name\b/.test(masked.slice(keyStart))) afterKey = keyStart + 4
    else if (keySegment?.kind === 'string' && unquote(keySegment.text) === 'name') afterKey = keyStart + keySegment.text.length
    else continue
    const colon = /^\s*:\s*/.exec(masked.slice(afterKey))
    if (!colon) continue
    const valueStart = afterKey + colon[0].length
    const value = startsAt.get(valueStart)
    if (value?.kind !== 'string') continue
    return { keyStart, end: valueStart + value.text.length }
  }
  return null
}

// Where a component declares its own options: `defineOptions({` or
// `export default {` / `export default defineComponent({`, outside texts and
// comments.
const OWN_OPTIONS = /\b(?:defineOptions\s*\(\s*|export\s+default\s+(?:defineComponent\s*\(\s*)?)\{/g

// Rule 1: the component's own `name:` option (and no other key called name,
// such as an item of a list or a data field) takes the exported name.
export function renameOwnComponent(text, componentName) {
  let found = null
  for (const block of scriptBlocks(text)) {
    const { masked, startsAt } = maskedScript(block.code)
    for (const match of masked.matchAll(OWN_OPTIONS)) {
      const member = nameMemberOf(masked, startsAt, match.index + match[0].length - 1)
      if (member && (!found || block.start + member.keyStart < found.keyStart)) {
        found = { keyStart: block.start + member.keyStart, end: block.start + member.end }
      }
    }
  }
  if (!found) return text
  return `${text.slice(0, found.keyStart)}name: "${componentName}"${text.slice(found.end)}`
}

const EXPORT_IMPORTS_MARKER = /\/\/[ \t]*请不要修改下面[^\n]*导出时使用！/
const COMMENTED_IMPORT = /\/\/import/g

// Rule 2: imports that only the exported project can resolve are kept
// commented out in the editor's copy, or written inside setup().
export function restoreExportImports(text) {
  const marker = EXPORT_IMPORTS_MARKER.exec(text)
  if (marker) {
    const afterMarker = marker.index + marker[0].length
    const blockStart = text.indexOf('//import', afterMarker)
    const blockEnd = blockStart < 0 ? -1 : text.indexOf('export default', blockStart)
    if (blockEnd < 0) return text
    const block = text.slice(blockStart, blockEnd).replace(COMMENTED_IMPORT, 'import')
    const rest = text.slice(0, blockStart) + text.slice(blockEnd)
    const target = rest.indexOf('export default {')
    const at = target < 0 ? blockStart : target
    return rest.slice(0, at) + block + rest.slice(at)
  }
  const setupStart = text.indexOf('setup(props) {')
  if (setupStart < 0) return text
  const bodyStart = setupStart + 'setup(props) {'.length
  const returnAt = text.indexOf('return {', bodyStart)
  if (returnAt < 0) return text
  const body = text.slice(bodyStart, returnAt)
  const statements = [...body.matchAll(/^[ \t]*(import\b[^;]*;)[ \t]*\n?/gm)]
  if (!statements.length) return text
  const exportAt = text.indexOf('export default {')
  if (exportAt < 0 || exportAt > setupStart) return text
  const hoisted = statements.map((match) => match[1]).join('\n') + '\n\n'
  const cleanedBody = body.replace(/^[ \t]*import\b[^;]*;[ \t]*\n?/gm, '')
  return text.slice(0, exportAt) + hoisted + text.slice(exportAt, bodyStart) + cleanedBody + text.slice(returnAt)
}

const GLOBAL_API_BLOCK = /\/\/[ \t]*使用全局Orvane API[\s\S]*?const\s*\{([^}]*)\}\s*=\s*window\.Orvane\s*;/g
const VUE_BASIC_IMPORT_LINE = "import { ref, onMounted, onUnmounted } from 'vue';"
const BRIDGE_IMPORT_LINE = "import componentBridgeService, { EVENT_TYPES } from '../../../services/ComponentBridgeService';"

// `{ ref, watch: watchValue }` destructures what `import { ref, watch as watchValue }` imports.
function importSpecifiers(destructured) {
  return destructured
    .split(',')
    .map((name) => name.trim())
    .filter(Boolean)
    .map((name) => name.replace(/\s*:\s*/, ' as '))
    .join(', ')
}

const hasLine = (text, line) => text.split('\n').some((candidate) => candidate.trim() === line)

// Rule 3: a user-made component written against window.Orvane gets real
// imports of Vue and of the bridge service.
export function replaceGlobalApi(text) {
  if (!text.includes('window.Orvane')) return text
  const usesBridge = text.includes('window.componentBridgeService') || text.includes("typeof componentBridgeService !== 'undefined'")
  const importsBridge = /\bimport\s+(?:componentBridgeService\b|[^;]*\{[^}]*\bcomponentBridgeService\b[^}]*\})[^;]*\bfrom\b/.test(text)
  const keepsVueImport = hasLine(text, VUE_BASIC_IMPORT_LINE)
  let bridgeAdded = false
  const replaced = text.replace(GLOBAL_API_BLOCK, (_, destructured) => {
    const lines = ['// 导入Vue API']
    if (!keepsVueImport) lines.push(`import { ${importSpecifiers(destructured)} } from 'vue';`)
    if (usesBridge && !importsBridge && !bridgeAdded) {
      lines.push(BRIDGE_IMPORT_LINE)
      bridgeAdded = true
    }
    return lines.join('\n')
  })
  return replaced
    .replaceAll('window.componentBridgeService', 'componentBridgeService')
    .replaceAll('window.EVENT_TYPES', 'EVENT_TYPES')
    .replace(/(\bfrom\s+)(['"])@\/services\//g, '$1$2../../../services/')
}

// The program keeps the bridge run-time in services/bridge/; an exported
// project has it in src/services/, so the sources it ships name it there.
export function exportedServicePaths(text) {
  return text.replace(/(['"])@\/services\/bridge\//g, '$1@/services/')
}
