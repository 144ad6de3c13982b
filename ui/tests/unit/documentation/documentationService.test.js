import { describe, expect, test, vi } from 'vitest'
import fs from 'node:fs'
import path from 'node:path'
import {
  BASE_DOCUMENTS,
  DocumentationService,
  documentationService,
  extractExcerpt
} from '@/services/docs/DocumentationService.js'
import { LANGUAGE_ALIASES, highlightCode, languageOf, renderPlain } from '@/services/docs/documentationRenderer.js'
import { databaseDocumentOrError, databaseLinkFor, listDatabaseDocuments, loadDatabaseDocument } from '@/views/DocumentationView/databaseDocuments.js'

const libraryRoot = path.resolve(__dirname, '../../../src/components/library')
const libraryFolders = ['basic', 'service'].flatMap((kind) =>
  fs.readdirSync(path.join(libraryRoot, kind)).filter((f) => fs.existsSync(path.join(libraryRoot, kind, f, 'config.js'))).map((f) => `${kind}/${f}`)
)

describe('document list', () => {
  test('the three base documents come first, then one entry per library component in path order', async () => {
    const list = await documentationService.getDocumentList()
    expect(list).toHaveLength(BASE_DOCUMENTS.length + libraryFolders.length)
    expect(list.slice(0, 3).map((e) => e.id)).toEqual(['global-api-guide', 'external-integration-readme', 'services-readme'])
    const components = list.slice(3)
    expect(components.map((e) => `${e.type}/${e.id.replace(/-readme$/, '')}`)).toEqual([...libraryFolders].sort())
    expect(list.find((e) => e.id === 'button-readme')).toMatchObject({ title: '按钮 (button)', type: 'basic' })
  })

  test('every library component has a README and the two listed guides are embedded', async () => {
    const records = await documentationService.scanComponents()
    expect(records.filter((r) => !r.hasReadme).map((r) => r.componentName)).toEqual([])
    for (const id of ['global-api-guide', 'external-integration-readme']) {
      const doc = await documentationService.getDocument(id)
      expect(doc.content).not.toMatch(/文档开发中/)
      expect(doc.renderedContent).toMatch(/<h1>/)
    }
  }, 30000)
})

describe('loading documents', () => {
  test('services-readme is the placeholder naming its path', async () => {
    const doc = await documentationService.getDocument('services-readme')
    expect(doc.title).toBe('服务组件文档')
    expect(doc.content).toContain('*此文档由系统自动生成，文件路径: src/services/README.md*')
  })

  test.each([
    ['foo-readme', '未找到组件: foo'],
    ['button', '未知的文档ID: button']
  ])('%s gives an error document and is tried again next time', async (id, cause) => {
    const scan = vi.fn(async () => [])
    const service = new DocumentationService({ scan })
    const first = await service.getDocument(id)
    expect(first).toMatchObject({ id, title: '文档加载失败', type: 'error' })
    expect(first.content).toContain(cause)
    expect(service.cache.has(id)).toBe(false)
  })

  test('the error document shows the id and cause as literal text', async () => {
    const service = new DocumentationService({ scan: async () => { throw new Error('never') } })
    const hostile = '<img src=x onerror=alert(1)>**b**-readme'
    const doc = await service.getDocument(hostile)
    expect(doc.renderedContent).not.toContain('<img')
    expect(doc.renderedContent).not.toContain('<strong>b</strong>')
    expect(doc.renderedContent).toContain('&lt;img src=x onerror=alert(1)&gt;**b**-readme')
  })

  test('a component without README gets the component placeholder', async () => {
    const record = { componentName: 'demo', type: 'basic', title: '示例 (demo)', path: '/src/x/demo/README.md', configPath: '/src/x/demo/config.js', readmeContent: null }
    const doc = await new DocumentationService({ scan: async () => [record] }).getDocument('demo-readme')
    expect(doc.content).toContain('- **组件名称**: demo')
    expect(doc.content).toContain('*此文档由系统自动生成*')
  })
})

describe('search', () => {
  test('a title or a text that holds the query is a hit, in list order, case-insensitive', async () => {
    const byButton = await documentationService.searchDocuments('BUTTON')
    expect(byButton.map((h) => h.id)).toContain('button-readme')
    const bridge = await documentationService.searchDocuments('WebSocket')
    expect(bridge[0].id).toBe('global-api-guide')
    expect(bridge[0].excerpt.toLowerCase()).toContain('websocket')
  }, 30000)

  test('an excerpt is the document\'s text without its Markdown', async () => {
    const service = new DocumentationService({
      documentSet: { '/docs/全局API交互指南.md': '# 标题\n\n| 方法 | 说明 |\n|---|---|\n| `getValue` | **读取**当前值 |\n\n<b>标记</b> 与 [链接](https://a.test) 的 *文字*\n' },
      scan: () => []
    })
    const [hit] = await service.searchDocuments('读取')
    expect(hit.excerpt).toBe('标题 方法 说明 getValue 读取当前值 标记 与 链接 的 文字...')
  })

  test('an empty query returns the whole list', async () => {
    expect(await documentationService.searchDocuments('')).toEqual(await documentationService.getDocumentList())
  })

  test.each([
    ['abcdef'.repeat(30), 'zzz', `${'abcdef'.repeat(30).slice(0, 150)}...`],
    ['按钮组件说明', '按钮', '按钮组件说明...'],
    [`${'x'.repeat(100)}Hit${'y'.repeat(100)}`, 'hit', `${'x'.repeat(50)}Hit${'y'.repeat(50)}...`],
    // a cut inside "words" drops the part of the word and starts at the next one
    [`${'words '.repeat(20)}Hit tail`, 'hit', `${'words '.repeat(8)}Hit tail...`],
    [`${'words '.repeat(10)}组件的Hit`, 'hit', `${'words '.repeat(7)}组件的Hit...`]
  ])('excerpt of %#', (text, query, excerpt) => {
    expect(extractExcerpt(text, query)).toBe(excerpt)
  })
})

describe('renderers', () => {
  test.each(Object.entries(LANGUAGE_ALIASES))('fence %s reads as %s', (fence, language) => {
    expect(languageOf(fence.toUpperCase())).toBe(language)
  })

  test('vue is highlighted as XML, c# as C#, an unnamed block by detection', () => {
    expect(highlightCode('<template><div/></template>', 'vue')).toContain('class="hljs language-xml"')
    expect(highlightCode('public class A {}', 'c#')).toContain('language-csharp')
    expect(highlightCode('const a = 1', '')).toMatch(/<pre class="hljs"><code class="hljs language-\w+">/)
  })

  test('the plain renderer shows raw HTML as text and links nothing', () => {
    const html = renderPlain('<script>alert(1)</script>\n\nhttps://example.invalid')
    expect(html).not.toContain('<script>')
    expect(html).toContain('&lt;script&gt;')
    expect(html).not.toContain('<a ')
  })
})

describe('database documents', () => {
  const records = [
    { id: 'r1', name: '卡片', type: 'ov-fancy', readme_md: '# 卡片' },
    { id: 'r2', name: '空', type: 'ov-empty', readme_md: '   ' },
    { id: 'r3', name: '<b>x</b>', type: 'ov-html', readme_md: '<b>raw</b>' }
  ]
  const database = { getAllComponents: async () => records, getComponent: async (id) => records.find((r) => r.id === id) ?? null }

  test('records whose README is blank are not offered', async () => {
    const list = await listDatabaseDocuments(database)
    expect(list.map((d) => d.id)).toEqual(['database-component-r1', 'database-component-r3'])
    expect(list[0]).toMatchObject({ title: '📦 卡片', type: 'database-component', databaseId: 'r1', componentType: 'ov-fancy' })
  })

  test('a deep link names the record, its name and type only for its own document, each it lacks taken from the list', () => {
    const entries = [
      { id: 'database-component-r1', databaseId: 'r1', componentName: '卡片', componentType: 'ov-fancy' },
      { id: 'database-component-r3', databaseId: 'r3', componentName: '<b>x</b>', componentType: 'ov-html' }
    ]
    const query = { doc: 'database-component-r1', databaseId: 'r9', componentName: '链接里的名字', from: 'property-panel' }
    expect(databaseLinkFor('database-component-r1', { query, entries })).toEqual({ databaseId: 'r9', componentName: '链接里的名字', componentType: 'ov-fancy' })
    expect(databaseLinkFor('database-component-r3', { query, entries })).toEqual({ databaseId: 'r3', componentName: '<b>x</b>', componentType: 'ov-html' })
    expect(databaseLinkFor('database-component-zz', { query: {}, entries })).toEqual({ databaseId: undefined, componentName: undefined, componentType: undefined })
  })

  test.each([
    [undefined, '缺少数据库组件ID参数'],
    ['missing', '本地数据库中未找到组件: missing'],
    ['r2', '该组件暂无文档内容']
  ])('record %s fails with %s, and the page shows the error document for it', async (databaseId, text) => {
    await expect(loadDatabaseDocument('database-component-x', { databaseId }, database)).rejects.toThrow(text)
    const shown = await databaseDocumentOrError('database-component-x', { databaseId }, database)
    expect(shown).toMatchObject({ id: 'database-component-x', title: '文档加载失败', type: 'error' })
    expect(shown.content).toContain(`**错误详情**: ${text}`)
    expect(shown.renderedContent).toContain('<h1>文档加载失败</h1>')
  })

  test('a document takes the name and type the link gives, else the record\'s own', async () => {
    const linked = await loadDatabaseDocument('database-component-r1', { databaseId: 'r1', componentName: '我的卡片', componentType: 'ov-card2' }, database)
    expect(linked).toMatchObject({ title: '📦 我的卡片', componentName: '我的卡片', componentType: 'ov-card2', content: '# 卡片' })
    const own = await loadDatabaseDocument('database-component-r1', { databaseId: 'r1' }, database)
    expect(own).toMatchObject({ title: '📦 卡片', componentName: '卡片', componentType: 'ov-fancy' })
  })

  test('raw HTML of a user README is shown as text', async () => {
    const doc = await loadDatabaseDocument('database-component-r3', { databaseId: 'r3' }, database)
    expect(doc.renderedContent).toContain('&lt;b&gt;raw&lt;/b&gt;')
  })
})
