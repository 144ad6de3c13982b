// Turns a design's windows into page files and the router's page list. A
// design is data: every text of it reaches the generated sources as a quoted
// literal or escaped markup, never as code, and names that stand bare in a
// template (ids, tags, slot names) must pass a fixed character set.
import { toRaw } from 'vue'
import { toPascalCase } from '@/utils/pascalCase'

const TAG = '[VueProjectTemplateGenerator]'

export const TYPE_ALIASES = Object.freeze({ 'ov-msgebox': 'ov-messagebox' })

export const aliasType = (type) => TYPE_ALIASES[type] ?? type

const withOvPrefix = (name) => (name.startsWith('ov-') ? name : `ov-${name}`)

const SAFE_NAME = /^[\p{L}\p{N}_-]+$/u
const SAFE_TAG = /^[A-Za-z][A-Za-z0-9-]*$/
// These would leave the template or be dropped by the template compiler.
const REFUSED_TAGS = new Set(['script', 'style', 'template'])

export const isSafeName = (text) => typeof text === 'string' && SAFE_NAME.test(text)

// ---------------------------------------------------------------------------
// Used component types

function componentList(components) {
  if (Array.isArray(components)) return components
  if (components && typeof components === 'object') return Object.values(components)
  return []
}

// Library and user-made types a window needs shipped, in first-seen order:
// the tree depth-first, then the services its top-level nodes ask for.
export function collectUsedComponentTypes(components) {
  const used = new Set()
  const roots = componentList(components)
  const visit = (nodes) => {
    for (const node of nodes) {
      if (!node?.type) {
        console.warn('[DEBUG] 跳过无效组件:', node)
        continue
      }
      const type = aliasType(node.type)
      if (type.startsWith('ov-')) used.add(type)
      if (Array.isArray(node.children)) visit(node.children)
    }
  }
  visit(roots)
  for (const node of roots) {
    if (!node?.type) continue
    const services = node.props?.datas?.useServices
    if (Array.isArray(services)) {
      for (const name of services) if (typeof name === 'string' && name) used.add(aliasType(withOvPrefix(name)))
    }
    if (node.props?.isServiceComponent === true) used.add(aliasType(withOvPrefix(node.type)))
  }
  return [...used]
}

// ---------------------------------------------------------------------------
// Page identifiers and routes

export function formatPageName(name, addPageSuffix = false) {
  if (!name) return 'Page'
  const words = String(name)
    .replace(/[^A-Za-z0-9_\s]/g, '')
    .split(/\s+/)
    .filter(Boolean)
  let result = words.map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join('')
  if (!result) result = 'Page'
  else if (/^[0-9]/.test(result)) result = `Page${result}`
  if (addPageSuffix && !result.endsWith('Page')) result += 'Page'
  return result
}

// The first of base, base_2, base_3 ... that `taken` has not seen, compared
// without case so that files stay apart on case-blind disks too.
function claim(base, taken) {
  let candidate = base
  for (let n = 2; taken.has(candidate.toLowerCase()); n += 1) candidate = `${base}_${n}`
  taken.add(candidate.toLowerCase())
  return candidate
}

export const EMPTY_PAGE_NAME = 'MainPage'

// One page per window with a unique identifier, route path and route name.
// A design without windows still gets the page the fallback router loads.
export function planPages(canvasList) {
  const windows = Array.isArray(canvasList) ? canvasList : []
  if (windows.length === 0) {
    return { pages: [{ canvas: { name: '', fileName: '', components: [] }, pageName: EMPTY_PAGE_NAME }], importLines: [], routes: [] }
  }
  const pageNames = new Set()
  const paths = new Set()
  const routeNames = new Set()
  const pages = []
  const importLines = []
  const routes = []
  windows.forEach((canvas, index) => {
    const pageName = claim(formatPageName(canvas?.fileName || canvas?.name), pageNames)
    const fileName = typeof canvas?.fileName === 'string' && /^[A-Za-z0-9_-]+$/.test(canvas.fileName) ? canvas.fileName : pageName
    const path = index === 0 ? claim('/', paths) : claim(`/${fileName}`, paths)
    const name = claim(typeof canvas?.name === 'string' && canvas.name ? canvas.name : pageName, routeNames)
    pages.push({ canvas, pageName })
    importLines.push(`import ${pageName} from '../views/${pageName}.vue'`)
    routes.push({ path, name, component: pageName })
  })
  return { pages, importLines, routes }
}

// ---------------------------------------------------------------------------
// Values as source text

// A piece of source the generator itself wrote (an image variable); the only
// thing the serializer writes unquoted.
export class SourceExpression {
  constructor(code) {
    this.code = code
  }
}

// A JSON literal that cannot end a script block or open a tag.
export const stringLiteral = (text) => {
  const literal = JSON.stringify(String(text))
  return literal.includes('<') ? literal.replace(/</g, '\\u003c') : literal
}

// Members that a JSON document cannot hold: left out of objects and written
// as null in lists, as JSON text would have them.
const notJson = (value) => value === undefined || typeof value === 'function' || typeof value === 'symbol'

const indents = []
const indent = (depth) => (indents[depth] ??= ' '.repeat(2 * depth))

// Pieces go to one list joined once: joining at every level would copy a
// deep value's text once per level.
function writeValue(value, depth, out) {
  if (value === null) out.push('null')
  else if (value === undefined) out.push('undefined')
  else if (value instanceof SourceExpression) out.push(value.code)
  else if (typeof value === 'boolean') out.push(String(value))
  else if (typeof value === 'number') out.push(Number.isFinite(value) ? String(value) : 'null')
  else if (typeof value === 'string') out.push(stringLiteral(value))
  else if (typeof value !== 'object') out.push('undefined')
  else if (Array.isArray(value)) writeList(value, depth, out)
  else writeObject(value, depth, out)
}

function writeList(list, depth, out) {
  if (list.length === 0) {
    out.push('[]')
    return
  }
  out.push('[\n')
  for (let i = 0; i < list.length; i += 1) {
    if (i > 0) out.push(',\n')
    out.push(indent(depth + 1))
    if (notJson(list[i])) out.push('null')
    else writeValue(list[i], depth + 1, out)
  }
  out.push('\n', indent(depth), ']')
}

function writeObject(object, depth, out) {
  let first = true
  for (const key of Object.keys(object)) {
    const item = object[key]
    if (notJson(item)) continue
    out.push(first ? '{\n' : ',\n', indent(depth + 1), stringLiteral(key), ': ')
    writeValue(item, depth + 1, out)
    first = false
  }
  out.push(first ? '{}' : `\n${indent(depth)}}`)
}

const holdsExpression = (value) =>
  value instanceof SourceExpression ||
  (typeof value === 'object' && value !== null && Object.values(value).some(holdsExpression))

// Without a source expression inside, the engine's JSON writer gives the
// same text, indented below `depth`, in a fraction of the time.
function jsonText(value, depth) {
  const text = JSON.stringify(value, null, 2)
  if (text === undefined) return 'undefined'
  const escaped = text.includes('<') ? text.replace(/</g, '\\u003c') : text
  return depth === 0 ? escaped : escaped.replace(/\n/g, `\n${indent(depth)}`)
}

export function serializeWithExpressions(value, depth = 0) {
  if (!holdsExpression(value)) return jsonText(value, depth)
  const out = []
  writeValue(value, depth, out)
  return out.join('')
}

// ---------------------------------------------------------------------------
// Markup

// Text between tags: the template compiler reads neither a tag nor an
// interpolation out of it.
export const escapeTemplateText = (text) =>
  String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/\{/g, '&#123;')
    .replace(/\}/g, '&#125;')

export function tagOf(type) {
  const aliased = aliasType(type)
  if (aliased.startsWith('ov-') || aliased.startsWith('el-')) return toPascalCase(aliased)
  return aliased
}

// Why a node cannot stand in a page's template ("type" or "id"), or null.
function unwritableReason(node) {
  if (!node?.type) return 'type'
  const type = aliasType(String(node.type))
  if (!SAFE_TAG.test(type) || REFUSED_TAGS.has(type.toLowerCase())) return 'type'
  if (!isSafeName(node.id)) return 'id'
  return null
}

function writableNode(node) {
  const reason = unwritableReason(node)
  if (reason === 'type' && node?.type) console.warn(`${TAG} 跳过无法写入模板的组件类型:`, node.type)
  if (reason === 'id') console.warn(`${TAG} 跳过无法写入模板的组件ID:`, node.id)
  return reason === null
}

// The nodes a page leaves out, each with why; a skipped node's subtree goes
// with it and is not listed again.
export function skippedNodes(components) {
  const skipped = []
  const visit = (nodes) => {
    for (const node of nodes) {
      const reason = unwritableReason(node)
      if (reason) skipped.push({ id: node?.id, type: node?.type, reason })
      else if (Array.isArray(node.children)) visit(node.children)
    }
  }
  visit(componentList(components))
  return skipped
}

function hasStyle(node) {
  return node.style && typeof node.style === 'object' && Object.keys(node.style).length > 0
}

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

function writeMarkup(nodes, depth, lines, sectionNames) {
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

// ---------------------------------------------------------------------------
// Page data

function forEachWritten(nodes, visit) {
  for (const node of nodes) {
    if (!writableNode(node)) continue
    visit(node)
    if (Array.isArray(node.children)) forEachWritten(node.children, visit)
  }
}

// Every text that is exactly a packed image's address becomes its import.
function bindImages(value, imageVariables) {
  if (imageVariables.size === 0) return value
  if (typeof value === 'string') return imageVariables.has(value) ? new SourceExpression(imageVariables.get(value)) : value
  if (Array.isArray(value)) return value.map((item) => bindImages(item, imageVariables))
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, bindImages(item, imageVariables)]))
  }
  return value
}

function componentData(components, imageVariables) {
  const styles = {}
  const props = {}
  forEachWritten(components, (node) => {
    if (hasStyle(node)) styles[node.id] = node.style
    // Copies that the node's own id and name go into; Object.assign, as
    // spreading these objects costs many times more.
    const entry = node.props && typeof node.props === 'object' ? node.props : {}
    const datas = Object.assign({}, entry.datas && typeof entry.datas === 'object' ? entry.datas : {}, { id: node.id, name: node.name ?? '' })
    props[node.id] = bindImages(Object.assign({}, entry, { datas }), imageVariables)
  })
  return { styles, props }
}

function pixels(value, fallback) {
  const number = parseFloat(value)
  return Number.isFinite(number) && number !== 0 ? `${number}px` : fallback
}

// The window's look on a page that fills the viewport; the border is drawn
// inside so it does not change the size.
export function buildCanvasStyle(canvasStyle = {}) {
  const s = canvasStyle && typeof canvasStyle === 'object' ? canvasStyle : {}
  const style = {
    width: '100%',
    height: '100%',
    position: 'relative',
    overflow: 'hidden',
    boxSizing: 'border-box',
    backgroundColor: s.backgroundColor || '#ffffff',
    border: 'none',
    borderRadius: pixels(s.borderRadius, '4px')
  }
  const borderWidth = parseFloat(s.borderWidth)
  if (borderWidth > 0) style.boxShadow = `inset 0 0 0 ${borderWidth}px ${s.borderColor || '#dcdfe6'}`
  if (s.backgroundImage) {
    style.backgroundImage = `url(${s.backgroundImage})`
    style.backgroundRepeat = s.backgroundRepeat || 'no-repeat'
    style.backgroundSize = s.backgroundSize || 'auto'
    style.backgroundPosition = s.backgroundPosition || 'center center'
  }
  const opacity = parseFloat(s.opacity)
  if (opacity && opacity < 100) style.opacity = String(opacity / 100)
  return style
}

const SAFE_FILE = /^[A-Za-z0-9_.-]+$/

function imageImports(imageMapping) {
  const variables = new Map()
  const lines = []
  for (const [url, entry] of Object.entries(imageMapping ?? {})) {
    if (entry?.type !== 'local' || !SAFE_FILE.test(entry.filename ?? '') || entry.filename.startsWith('.')) continue
    const variable = `img_${Date.now()}_${Math.random().toString(36).slice(2, 7).padEnd(5, '0')}`
    variables.set(url, variable)
    lines.push(`import ${variable} from '../assets/images/${entry.filename}';`)
  }
  return { variables, lines }
}

// ---------------------------------------------------------------------------
// The page file

const PAGE_STYLE = `<style scoped>
.main-page {
  position: absolute;
  left: 0;
  top: 0;
  right: 0;
  bottom: 0;
  width: 100%;
  height: 100%;
  background-color: #f5f7fa;
  overflow: hidden;
  box-sizing: border-box;
  display: flex;
  justify-content: center;
  align-items: center;
}

.canvas-container {
  box-shadow: 0 4px 12px rgba(0, 0, 0, 0.1);
  background-color: #ffffff;
  border-radius: 4px;
  position: relative;
  width: 100%;
  height: 100%;
  box-sizing: border-box;
}

.exported-component {
  position: absolute;
}

.empty-canvas-notice {
  position: absolute;
  top: 50%;
  left: 50%;
  transform: translate(-50%, -50%);
  text-align: center;
}
</style>
`

const EMPTY_STATE = `      <div class="empty-canvas-notice">
        <el-empty description="暂无组件" :image-size="100">
          <template #description>
            <p>此页面没有组件数据或组件加载失败</p>
          </template>
        </el-empty>
      </div>`

export function generatePageVue(projectName, canvas, pageName, imageMapping = {}) {
  try {
    if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(pageName)) throw new Error(`页面名称无效: ${pageName}`)
    // Read, never changed: the design itself, without a copy per page and
    // without its reactive wrapper.
    const page = toRaw(canvas) ?? {}
    const components = Array.isArray(page.components) ? page.components : []
    const sectionNames = {}
    const markupLines = []
    writeMarkup(components, 0, markupLines, sectionNames)
    const markup = markupLines.join('\n')
    const images = imageImports(imageMapping)
    const { styles, props } = componentData(components, images.variables)
    const hasSections = Object.keys(sectionNames).length > 0

    const template = [
      '<template>',
      '  <div class="main-page">',
      '    <div class="canvas-container" :style="canvasStyle" @mousedown="handleCanvasMouseDown">',
      markup.trim() ? markup : EMPTY_STATE,
      '    </div>',
      '  </div>',
      '</template>'
    ].join('\n')

    const script = [
      '<script>',
      "import { ref, reactive } from 'vue';",
      "import 'element-plus/dist/index.css';",
      "import * as ElementPlusIconsVue from '@element-plus/icons-vue';",
      '// 导入自定义组件库 (注册了所有组件)',
      "import OrvaneComponents from '../components';",
      '// 导入桥接服务',
      "import componentBridgeService, { EVENT_TYPES } from '../services/ComponentBridgeService';",
      '// 导入图片资源',
      ...images.lines,
      '',
      'export default {',
      `  name: '${pageName}',`,
      '  components: {',
      '    ...OrvaneComponents',
      '  },',
      '  setup() {',
      `    const componentStyles = reactive(${serializeWithExpressions(styles, 1)});`,
      `    const componentProps = reactive(${serializeWithExpressions(props, 1)});`,
      `    const canvasStyle = reactive(${serializeWithExpressions(buildCanvasStyle(page.canvasStyle), 1)});`,
      ...(hasSections ? [`    const sectionNames = ${serializeWithExpressions(sectionNames, 2)};`] : []),
      '    const pageComponentData = {',
      `      id: 'canvas-page-${pageName}',`,
      "      type: 'page',",
      `      componentName: '${pageName}',`,
      `      pageName: '${pageName}'`,
      '    };',
      '',
      '    // tells the host about presses on the window background',
      '    const handleCanvasMouseDown = (event) => {',
      '      if (event.button !== 0) return;',
      "      if (event.target.closest && event.target.closest('.exported-component')) return;",
      '      const rect = event.currentTarget.getBoundingClientRect();',
      '      componentBridgeService.sendMessage(EVENT_TYPES.MOUSE_DOWN, pageComponentData, {',
      '        x: event.clientX - rect.left,',
      '        y: event.clientY - rect.top,',
      '        button: event.button,',
      '        pageWidth: rect.width,',
      '        pageHeight: rect.height,',
      `        pageName: '${pageName}'`,
      '      });',
      '    };',
      '',
      `    return { componentStyles, componentProps, canvasStyle, ${hasSections ? 'sectionNames, ' : ''}handleCanvasMouseDown };`,
      '  }',
      '};',
      '</script>'
    ].join('\n')

    return `${template}\n\n${script}\n\n${PAGE_STYLE}`
  } catch (error) {
    console.error(`${TAG} 生成页面失败:`, error)
    throw error
  }
}
