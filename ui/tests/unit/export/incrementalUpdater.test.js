import { describe, it, expect, beforeEach, vi } from 'vitest'
import { parse } from '@vue/compiler-sfc'
import { VueFileIncrementalUpdater } from '@/services/debug/vueFileIncrementalUpdater'
import { generatePageVue } from '@/services/export/pageGenerator'

beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

const button = (id, text, left = 0) => ({
  id, type: 'el-button', name: id, props: {}, style: { left: `${left}px`, top: '0px' }, children: [], content: text
})
const page = (components, canvasStyle = { backgroundColor: '#ffffff' }) =>
  generatePageVue('debug-project', { id: 'canvas-1', name: 'w', components, canvasStyle }, 'Page')

const sfc = ({ template = '<div class="exported-component">a</div>', script = 'const componentStyles = 1, componentProps = 2, canvasStyle = 3', style = '.a{}', styleTag = '<style>' } = {}) =>
  `<template>${template}</template>\n\n<script>${script}</script>\n\n${style === null ? '' : `${styleTag}${style}</style>\n`}`

// A disk of one file the updater reads from and writes to.
function disk(initial) {
  const files = new Map(initial === undefined ? [] : [['/p/Page.vue', initial]])
  const writes = []
  return {
    files,
    writes,
    read: async (path) => {
      if (!files.has(path)) throw new Error(`文件未找到: ${path}`)
      return { content: files.get(path) }
    },
    write: async (path, text) => {
      writes.push(text)
      files.set(path, text)
    }
  }
}

describe('smartUpdateVueFile', () => {
  const updater = new VueFileIncrementalUpdater()

  it.each([
    // name, current text, new text, expected result fields, written text, writes
    ['a missing file is created', undefined, sfc(), { updated: true, isNewFile: true }, sfc(), 1],
    ['an empty file counts as missing', '', sfc(), { updated: true, isNewFile: true }, sfc(), 1],
    ['identical text writes nothing', sfc(), sfc(), { updated: false, isNewFile: false }, null, 0],
    ['a style change replaces only the style and keeps its own start tag',
      sfc({ styleTag: '<style scoped>' }), sfc({ style: '.b{}' }), { updated: true, fullReplacement: false },
      sfc({ styleTag: '<style scoped>', style: '.b{}' }), 1],
    ['a script without canvasStyle is written whole',
      sfc(), sfc({ script: 'const componentStyles = 1, componentProps = 2' }), { updated: true, fullReplacement: true },
      sfc({ script: 'const componentStyles = 1, componentProps = 2' }), 1],
    ['a page lacking the changed style section is written whole',
      sfc({ style: null }), sfc({ style: '.b{}' }), { updated: true, fullReplacement: true }, sfc({ style: '.b{}' }), 1],
    ['a malformed page whose incremental result stays invalid is written whole',
      sfc({ template: '<div class="exported-component">a</div><template>' }), sfc({ style: '.b{}' }),
      { updated: true, fullReplacement: true }, sfc({ style: '.b{}' }), 1]
  ])('%s', async (_name, current, next, expected, written, writes) => {
    const d = disk(current)
    const result = await updater.smartUpdateVueFile('/p/Page.vue', next, d.read, d.write)
    expect(result).toMatchObject(expected)
    expect(d.writes).toHaveLength(writes)
    if (written !== null) expect(d.files.get('/p/Page.vue')).toBe(written)
  })

  it.each([
    ['the empty-page notice gives way to the first component', page([]), page([button('b1', 'x')])],
    ['the last component gives way to the empty-page notice', page([button('b1', 'x')]), page([])],
    ['four components at once', page([button('b1', 'x')]), page(['b1', 'b2', 'b3', 'b4', 'b5'].map((id) => button(id, id)))]
  ])('%s writes the page whole', async (_name, current, next) => {
    const d = disk(current)
    const result = await updater.smartUpdateVueFile('/p/Page.vue', next, d.read, d.write)
    expect(result).toMatchObject({ updated: true, fullReplacement: true })
    expect(d.files.get('/p/Page.vue')).toBe(next)
  })

  it('a changed button text replaces the template and keeps a page that still parses', async () => {
    const components = ['b1', 'b2', 'b3'].map((id, i) => button(id, `文字${i}`, i * 100))
    const current = page(components).replace('<style>', '<style scoped>')
    const next = page(components.map((c, i) => (i === 1 ? { ...c, content: '新文字' } : c)))
    const d = disk(current)
    const result = await updater.smartUpdateVueFile('/p/Page.vue', next, d.read, d.write)
    expect(result).toMatchObject({ updated: true, fullReplacement: false, changes: { templateChanged: true, styleChanged: false } })
    const written = d.files.get('/p/Page.vue')
    expect(written).toContain('新文字')
    expect(written).toContain('<style scoped>')
    expect(parse(written).errors).toEqual([])
  })

  // the repair and the update go out as one write, which the dev server's watcher cannot miss
  it.each([
    ['with an update', sfc({ style: '.b{}' })],
    ['when the repaired page is already up to date', sfc()]
  ])('repairs a stray </template> after the template before comparing, %s, in one write', async (_name, next) => {
    const d = disk(sfc().replace('</template>\n', '</template>\n</template>\n'))
    const result = await updater.smartUpdateVueFile('/p/Page.vue', next, d.read, d.write)
    expect(result).toMatchObject({ updated: true, autoFixed: true })
    expect(result.autoFixDetails).toContain('移除了多余的</template>标签')
    expect(d.writes).toEqual([next])
  })

  it('falls back to writing the text whole when the comparison fails, and passes on a failing write', async () => {
    const d = disk(sfc())
    const failing = new VueFileIncrementalUpdater()
    failing.compareVueFiles = () => { throw new Error('boom') }
    const result = await failing.smartUpdateVueFile('/p/Page.vue', sfc({ style: '.b{}' }), d.read, d.write)
    expect(result).toMatchObject({ updated: true, fallbackMode: true, changes: { hasChanges: true, templateChanged: true } })
    expect(d.files.get('/p/Page.vue')).toBe(sfc({ style: '.b{}' }))
    const refused = async () => { throw new Error('磁盘已满') }
    await expect(failing.smartUpdateVueFile('/p/Page.vue', sfc({ style: '.c{}' }), d.read, refused)).rejects.toThrow('磁盘已满')
  })

  it('remembers what it wrote and forgets it on request', async () => {
    const fresh = new VueFileIncrementalUpdater()
    const d = disk()
    await fresh.smartUpdateVueFile('/p/Page.vue', sfc(), d.read, d.write)
    expect(fresh.getCacheStats()).toEqual({ fileCacheSize: 1, sectionCacheSize: 0, cachedFiles: ['/p/Page.vue'] })
    fresh.clearCache('/p/Page.vue')
    expect(fresh.getCacheStats().fileCacheSize).toBe(0)
  })
})

describe('sections and tags', () => {
  const updater = new VueFileIncrementalUpdater()

  it.each([
    ['a start tag in capitals is found', '<TEMPLATE><div/></TEMPLATE>', 'template', { start: 0, end: 27, startTagEnd: 10, isSelfClosing: false }],
    ['nested templates are counted', '<template><template #a>x</template></template>!', 'template', { start: 0, end: 46 }],
    ['a self-closing tag ends at once', 'x<style src="a.css" />', 'style', { start: 1, end: 22, isSelfClosing: true }],
    ['an unclosed tag has no end', '<script>let a', 'script', { start: 0, end: -1 }],
    ['a missing tag has no bounds', '<div/>', 'style', { start: -1, end: -1, startTagEnd: -1 }]
  ])('%s', (_name, text, tag, bounds) => {
    expect(updater.findTagBounds(text, tag)).toMatchObject(bounds)
  })

  it('parses the inner texts and offsets of the three sections', () => {
    const text = sfc({ styleTag: '<style scoped>' })
    const sections = updater.parseVueFile(text)
    expect(sections).toMatchObject({
      template: '<div class="exported-component">a</div>',
      script: 'const componentStyles = 1, componentProps = 2, canvasStyle = 3',
      style: '.a{}',
      templateStart: 0
    })
    expect(text.slice(sections.styleStart, sections.styleEnd)).toBe('<style scoped>.a{}</style>')
    expect(updater.parseVueFile('')).toMatchObject({ template: '', templateStart: -1, scriptEnd: -1, styleFull: '' })
  })

  it.each([
    ['a sound page', sfc(), true, [], []],
    ['tags in capitals are found but not counted', '<TEMPLATE>x</TEMPLATE><script>a</script></TEMPLATE>', true, [], []],
    ['an extra end tag', sfc().replace('</template>', '</template></template>'), false, ['Template标签不匹配: 开始标签1个，结束标签2个'], []],
    ['a second top-level template', `${sfc()}<template>b</template>`, false, ['检测到多个顶级template标签，这会导致Vue文件结构错误'], []],
    ['a nested template', sfc({ template: '<template #a>x</template>' }), true, [], ['template内部包含嵌套的template标签（这是正常的）']],
    ['a page without sections', 'plain text', true, [], ['未找到template标签', '未找到script标签']]
  ])('validation of %s', (_name, text, isValid, errors, warnings) => {
    const validation = updater.validateVueFile(text)
    expect(validation.isValid).toBe(isValid)
    expect(validation.errors).toEqual(errors)
    for (const warning of warnings) expect(validation.warnings).toContain(warning)
  })
})
