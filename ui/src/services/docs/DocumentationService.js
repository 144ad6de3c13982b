// Which documents the documentation center offers and how each is found,
// loaded, cached and searched. Everything it reads is compiled into the page.
import { renderDocumentation, escapeMarkdown, markdownPlainText } from './documentationRenderer.js'

const GUIDE_SOURCES = import.meta.glob('/src/docs/*.md', { query: '?raw', import: 'default', eager: true })
const CONFIG_MODULES = import.meta.glob('/src/components/library/*/*/config.js', { eager: true })
const README_SOURCES = import.meta.glob('/src/components/library/*/*/README.md', { query: '?raw', import: 'default', eager: true })

// The guides are keyed as "/docs/<file>" whatever folder of the sources holds them.
export const DOCUMENT_SET = Object.fromEntries(
  Object.entries(GUIDE_SOURCES).map(([path, text]) => [path.replace(/^\/src\/docs\//, '/docs/'), text])
)

export const BASE_DOCUMENTS = Object.freeze([
  { id: 'global-api-guide', path: 'docs/全局API交互指南.md', title: '全局API交互指南', type: 'integration' },
  { id: 'external-integration-readme', path: 'docs/外部集成文档.md', title: '其他语言对接文档', type: 'integration' },
  { id: 'services-readme', path: 'src/services/README.md', title: '服务组件文档', type: 'service' }
])

export const DOCUMENT_GROUPS = Object.freeze([
  { type: 'integration', heading: '🔗 交互API' },
  { type: 'service', heading: '⚙️ 服务组件文档' },
  { type: 'basic', heading: '🧩 基本组件' },
  { type: 'business', heading: '💼 业务组件' },
  { type: 'custom', heading: '🔧 自定义组件' }
])

const EXCERPT_CONTEXT = 50
const EXCERPT_HEAD = 150

const WORD_CHARACTER = /[A-Za-z0-9_]/

// Where an excerpt around a hit at `at` begins: the context before it, less
// a word the cut would start inside of, as long as another word follows
// before the hit.
function excerptStart(source, at) {
  const start = Math.max(0, at - EXCERPT_CONTEXT)
  if (start === 0 || !WORD_CHARACTER.test(source[start - 1]) || !WORD_CHARACTER.test(source[start])) return start
  let next = start
  while (next < at && WORD_CHARACTER.test(source[next])) next++
  while (next < at && /\s/.test(source[next])) next++
  return next < at ? next : start
}

export function extractExcerpt(text, query) {
  const source = String(text ?? '')
  const at = source.toLowerCase().indexOf(String(query ?? '').toLowerCase())
  if (at < 0) return `${source.slice(0, EXCERPT_HEAD)}...`
  return `${source.slice(excerptStart(source, at), Math.min(source.length, at + query.length + EXCERPT_CONTEXT))}...`
}

// One record per library component configuration, in path order.
export function buildScanRecords(configModules = CONFIG_MODULES, readmes = README_SOURCES) {
  const records = []
  for (const configPath of Object.keys(configModules).sort()) {
    try {
      const segments = configPath.split('/')
      const componentName = segments.at(-2)
      const type = segments.at(-3)
      const module = configModules[configPath]
      const config = module?.default ?? module
      const path = configPath.replace(/config\.js$/, 'README.md')
      const readmeContent = typeof readmes[path] === 'string' ? readmes[path] : null
      records.push({
        componentName,
        type,
        title: `${config?.text || componentName} (${componentName})`,
        path,
        configPath,
        hasConfig: true,
        hasReadme: readmeContent !== null,
        config,
        readmeContent
      })
    } catch (error) {
      console.error(`💥 处理组件配置失败 [${configPath}]:`, error)
    }
  }
  return records
}

export function getPlaceholderDocumentation(row) {
  return [
    `# ${row.title}`,
    '',
    '## 状态',
    '',
    '📝 **文档开发中**',
    '',
    '## 说明',
    '',
    '该文档正在编写中，敬请期待。',
    '',
    '## 文件位置',
    '',
    `\`${row.path}\``,
    '',
    '## 贡献',
    '',
    '欢迎提交文档贡献！',
    '',
    '---',
    '',
    `*此文档由系统自动生成，文件路径: ${row.path}*`
  ].join('\n')
}

export function getComponentPlaceholderDocumentation(record) {
  return [
    `# ${record.title}`,
    '',
    '## 状态',
    '',
    '📝 **文档开发中**',
    '',
    '## 简介',
    '',
    '该组件的详细文档正在编写中，敬请期待。',
    '',
    '## 组件信息',
    '',
    `- **组件名称**: ${record.componentName}`,
    `- **组件标题**: ${record.title}`,
    `- **文件位置**: \`${record.path}\``,
    `- **配置文件**: \`${record.configPath}\``,
    '',
    '## 开发指南',
    '',
    `1. 在 \`${record.path}\` 创建 README.md 文件`,
    '2. 按照组件库文档规范编写组件说明',
    '3. 包含使用示例、属性说明和注意事项',
    '',
    '## 贡献',
    '',
    '如果您对该组件有了解，欢迎提交文档贡献！',
    '',
    '---',
    '',
    '*此文档由系统自动生成*'
  ].join('\n')
}

export function getErrorDocumentation(id, error) {
  const detail = escapeMarkdown(error?.message ?? String(error))
  const safeId = escapeMarkdown(id)
  return [
    '# 文档加载失败',
    '',
    `## ❌ 无法加载文档: ${safeId}`,
    '',
    '可能的原因：',
    '',
    '1. **文件不存在**: 文档文件可能尚未创建',
    '2. **权限不足**: 没有读取文件的权限',
    '3. **路径错误**: 文件路径可能有误',
    `4. **宿主接口错误**: 桌面宿主的编程接口报告: ${detail}`,
    '',
    '## 解决方案',
    '',
    '1. 检查文件是否存在于指定路径',
    '2. 确保应用有足够的文件系统访问权限',
    '3. 检查桌面宿主的配置是否正确',
    '4. 重新启动应用程序',
    '',
    '## 技术信息',
    '',
    `- **文档ID**: ${safeId}`,
    `- **错误详情**: ${detail}`,
    '',
    '---',
    '',
    '*如果问题持续存在，请联系开发团队*'
  ].join('\n')
}

const readmeSuffix = '-readme'

export class DocumentationService {
  constructor({ documentSet = DOCUMENT_SET, scan = () => buildScanRecords(), render = renderDocumentation } = {}) {
    this.documentSet = documentSet
    this.scan = scan
    this.render = render
    this.cache = new Map()
    // a loaded document's words, worked out on its first search
    this.plainTexts = new WeakMap()
    this.scanResult = null
  }

  async scanComponents() {
    if (this.scanResult) return this.scanResult
    try {
      console.log('🔍 开始静态扫描组件文件...')
      const records = await this.scan()
      this.scanResult = records
      console.log(`🎉 组件扫描完成，找到 ${records.length} 个组件`)
      return records
    } catch (error) {
      console.error('组件扫描失败:', error)
      return []
    }
  }

  async getBaseDocument(id) {
    const row = BASE_DOCUMENTS.find((entry) => entry.id === id)
    let content = this.documentSet[`/${row.path}`]
    if (typeof content !== 'string') content = getPlaceholderDocumentation(row)
    return { id, title: row.title, path: row.path, type: row.type, content }
  }

  async getComponentDocument(id) {
    if (!id.endsWith(readmeSuffix)) throw new Error(`未知的文档ID: ${id}`)
    const componentName = id.replace(readmeSuffix, '')
    const record = (await this.scanComponents()).find((entry) => entry.componentName === componentName)
    if (!record) throw new Error(`未找到组件: ${componentName}`)
    const content = record.readmeContent ?? getComponentPlaceholderDocumentation(record)
    return { id, title: record.title, path: record.path, type: record.type, content, componentName }
  }

  async getDocument(id) {
    if (this.cache.has(id)) return this.cache.get(id)
    try {
      const isBase = BASE_DOCUMENTS.some((entry) => entry.id === id)
      const document = isBase ? await this.getBaseDocument(id) : await this.getComponentDocument(String(id))
      if (document.content) document.renderedContent = this.render(document.content)
      this.cache.set(id, document)
      return document
    } catch (error) {
      console.error(`读取文档失败 [${id}]:`, error)
      return this.errorDocument(id, error)
    }
  }

  // What a document that cannot be loaded shows in its place (not cached, so it is tried again).
  errorDocument(id, error) {
    const content = getErrorDocumentation(id, error)
    return { id, title: '文档加载失败', type: 'error', content, renderedContent: this.render(content) }
  }

  async getDocumentList() {
    const base = BASE_DOCUMENTS.map(({ id, title, path, type }) => ({ id, title, path, type }))
    console.log('📚 发现基础文档:', base.map((entry) => entry.id))
    const components = (await this.scanComponents()).map((record) => ({
      id: `${record.componentName}${readmeSuffix}`,
      title: record.title,
      path: record.path,
      type: record.type
    }))
    return [...base, ...components]
  }

  // A document matches when its title or its text holds the query, so a
  // word that only the text of a guide holds still finds that guide.
  async searchDocuments(query) {
    const list = await this.getDocumentList()
    if (!query) return list
    const needle = String(query).toLowerCase()
    const hits = []
    for (const entry of list) {
      try {
        const document = await this.getDocument(entry.id)
        if (document.type === 'error') throw new Error(document.content)
        // the excerpt is read as text, so it is cut from the document's words, not its Markdown
        if (!this.plainTexts.has(document)) this.plainTexts.set(document, markdownPlainText(document.content))
        const text = this.plainTexts.get(document)
        const inTitle = entry.title.toLowerCase().includes(needle)
        if (!inTitle && !text.toLowerCase().includes(needle)) continue
        hits.push({ ...entry, excerpt: extractExcerpt(text, query) })
      } catch (error) {
        console.warn(`搜索文档时跳过 ${entry.id}:`, error)
      }
    }
    return hits
  }

  async getDocumentsByType(type) {
    return (await this.getDocumentList()).filter((entry) => entry.type === type)
  }

  clearCache(id) {
    if (id === undefined) this.cache.clear()
    else this.cache.delete(id)
  }

  reloadDocument(id) {
    this.clearCache(id)
    return this.getDocument(id)
  }
}

export const documentationService = new DocumentationService()
