// Turns a design's windows into page files and the router's page list. A
// design is data: every text of it reaches the generated sources as a quoted
// literal or escaped markup, never as code, and names that stand bare in a
// template (ids, tags, slot names) must pass a fixed character set.
import { toRaw } from 'vue'
import { SourceExpression, jsonText, serializeWithExpressions } from './pageSourceText.js'
import { forEachWritten, hasStyle, warnSkipped } from './pageNodes.js'
import { pageMarkup } from './pageMarkup.js'

export { TYPE_ALIASES, aliasType, isSafeName, collectUsedComponentTypes, tagOf } from './pageNodes.js'
export { formatPageName, EMPTY_PAGE_NAME, planPages } from './pagePlan.js'
export { SourceExpression, stringLiteral, serializeWithExpressions, escapeTemplateText } from './pageSourceText.js'

const TAG = '[VueProjectTemplateGenerator]'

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

// The page's values, and the nodes it leaves out, found on the same walk.
function componentData(components, imageVariables) {
  const styles = {}
  const props = {}
  const skipped = []
  const skip = (node, reason) => {
    warnSkipped(node, reason)
    skipped.push({ id: node?.id, type: node?.type, reason })
  }
  forEachWritten(components, (node) => {
    if (hasStyle(node)) styles[node.id] = node.style
    // Copies that the node's own id and name go into; Object.assign, as
    // spreading these objects costs many times more.
    const entry = node.props && typeof node.props === 'object' ? node.props : {}
    const datas = Object.assign({}, entry.datas && typeof entry.datas === 'object' ? entry.datas : {}, { id: node.id, name: node.name ?? '' })
    props[node.id] = bindImages(Object.assign({}, entry, { datas }), imageVariables)
  }, skip)
  return { styles, props, skipped }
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

// The page file's text, and the nodes it leaves out ({id, type, reason}).
export function generatePage(projectName, canvas, pageName, imageMapping = {}) {
  try {
    if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(pageName)) throw new Error(`页面名称无效: ${pageName}`)
    // Read, never changed: the design itself, without a copy per page and
    // without its reactive wrapper.
    const page = toRaw(canvas) ?? {}
    const components = Array.isArray(page.components) ? page.components : []
    const { lines: markup, sectionNames } = pageMarkup(components)
    const images = imageImports(imageMapping)
    const { styles, props, skipped } = componentData(components, images.variables)
    // Only a bound image puts a source expression into a page's values;
    // without one they are plain JSON, with nothing to search for.
    const valueText = images.variables.size > 0 ? serializeWithExpressions : jsonText
    const hasSections = Object.keys(sectionNames).length > 0

    // The whole file as one list of lines, joined once; the markup's short
    // lines are joined on their own first, which the engine does faster than
    // as members of the file's list.
    const text = [
      '<template>',
      '  <div class="main-page">',
      '    <div class="canvas-container" :style="canvasStyle" @mousedown="handleCanvasMouseDown">',
      markup.length > 0 ? markup.join('\n') : EMPTY_STATE,
      '    </div>',
      '  </div>',
      '</template>',
      '',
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
      `    const componentStyles = reactive(${valueText(styles, 1)});`,
      `    const componentProps = reactive(${valueText(props, 1)});`,
      `    const canvasStyle = reactive(${valueText(buildCanvasStyle(page.canvasStyle), 1)});`,
      ...(hasSections ? [`    const sectionNames = ${valueText(sectionNames, 2)};`] : []),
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
      '</script>',
      '',
      PAGE_STYLE
    ].join('\n')
    return { text, skipped }
  } catch (error) {
    console.error(`${TAG} 生成页面失败:`, error)
    throw error
  }
}

export function generatePageVue(projectName, canvas, pageName, imageMapping = {}) {
  return generatePage(projectName, canvas, pageName, imageMapping).text
}
