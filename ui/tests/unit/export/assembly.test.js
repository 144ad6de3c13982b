import './support.js'
import { describe, it, expect, vi, afterEach } from 'vitest'
import JSZip from 'jszip'
import { VueProjectFileUtils, PROJECT_FOLDERS, checkProjectName, writeConfigFiles } from '@/services/export/vueProjectFileUtils.js'
import { VueProjectComponentProcessor, readConfigComponentTag } from '@/services/export/vueProjectComponentProcessor.js'
import { loadBridgeRuntimeSources, loadComposableSources, loadLibraryComponentSources, SHIPPED_COMPOSABLES } from '@/services/export/carriedSources.js'
import { SCANNING_COMPONENT_INDEX } from '@/services/export/vueProjectTemplateGenerator.js'

afterEach(() => vi.restoreAllMocks())

const quiet = () => {
  const logged = {}
  for (const level of ['log', 'warn', 'error']) logged[level] = vi.spyOn(console, level).mockImplementation(() => {})
  return logged
}

const MYWIDGET_RECORD = {
  id: 'rec-1',
  name: '我的组件',
  config_js: "export default {\n  // the tag the canvas uses\n  component: 'ov-mywidget',\n  text: 'x'\n}",
  index_vue: "<template><div /></template>\n<script>\nexport default { name: 'ov-mywidget' }\n</script>"
}

const registryWith = (...userMade) => ({
  componentMap: new Map(userMade.map((folder) => [folder, { component: `ov-${folder}`, _isDatabaseComponent: true }]))
})

const listing = (zip) => Object.keys(zip.files).sort()
const text = (zip, path) => zip.file(path).async('string')

describe('the project skeleton', () => {
  it('creates the twelve folders in order, even when they stay empty', () => {
    const zip = new JSZip()
    new VueProjectFileUtils().generateProjectStructure(zip, 'demo')
    expect(PROJECT_FOLDERS).toHaveLength(12)
    for (const folder of PROJECT_FOLDERS) expect(zip.files[`demo/${folder}/`]?.dir, folder).toBe(true)
    expect(listing(zip).filter((name) => !name.endsWith('/'))).toEqual([])
  })
})

describe('component sources', () => {
  const processor = (records = [MYWIDGET_RECORD]) => new VueProjectComponentProcessor({ database: { getAllComponents: async () => records } })

  it('takes library texts before database texts and reports the types it cannot find', async () => {
    const logged = quiet()
    const shadow = { ...MYWIDGET_RECORD, config_js: "{ component: 'ov-button' }", index_vue: 'not the library' }
    const { templates, dependencies } = await processor([MYWIDGET_RECORD, shadow]).getComponentTemplates(['ov-button', 'ov-mywidget', 'ov-nothing'])
    const library = await loadLibraryComponentSources()
    expect(Object.keys(templates)).toEqual(['ov-button', 'ov-mywidget'])
    expect(templates['ov-button']).toBe(library['/src/components/library/basic/button/index.vue'])
    expect(templates['ov-mywidget']).toBe(MYWIDGET_RECORD.index_vue)
    expect(dependencies).toEqual([])
    expect(logged.warn).toHaveBeenCalledWith('[VueProjectComponentProcessor] 未找到组件模板: ov-nothing')
  })

  it('asks nothing for no types', async () => {
    const database = { getAllComponents: vi.fn() }
    expect(await new VueProjectComponentProcessor({ database }).getComponentTemplates([])).toEqual({ templates: {}, dependencies: [] })
    expect(database.getAllComponents).not.toHaveBeenCalled()
  })

  it('goes on with the library when the database cannot be read', async () => {
    const logged = quiet()
    const broken = new VueProjectComponentProcessor({ database: { getAllComponents: async () => { throw new Error('locked') } } })
    expect(Object.keys((await broken.getComponentTemplates(['ov-button', 'ov-mywidget'])).templates)).toEqual(['ov-button'])
    expect(logged.warn).toHaveBeenCalledWith('[VueProjectComponentProcessor] 获取数据库组件失败:', expect.any(Error))
  })

  it('skips a record whose configuration is no object and lets a later record win', async () => {
    const logged = quiet()
    const records = [
      { ...MYWIDGET_RECORD, name: 'bad', config_js: 'component = 1' },
      { ...MYWIDGET_RECORD, name: 'no tag', config_js: '{ text: 1 }' },
      MYWIDGET_RECORD,
      { ...MYWIDGET_RECORD, index_vue: 'later' }
    ]
    expect((await processor(records).getComponentTemplates(['ov-mywidget'])).templates).toEqual({ 'ov-mywidget': 'later' })
    expect(logged.error).toHaveBeenCalledTimes(1)
    expect(logged.error).toHaveBeenCalledWith('[VueProjectComponentProcessor] 解析组件配置失败 bad:', expect.any(Error))
  })

  it('fails with its own message when the library texts cannot be loaded', async () => {
    quiet()
    const failing = new VueProjectComponentProcessor({ loadLibrarySources: async () => { throw new Error('gone') } })
    await expect(failing.getComponentTemplates(['ov-button'])).rejects.toThrow('获取组件模板失败: gone')
  })
})

describe('reading the tag of a configuration', () => {
  it.each([
    ["export default { component: 'ov-a' }", 'ov-a'],
    ['{ "component": "ov-b", text: 1 }', 'ov-b'],
    ["{\n  // component: 'ov-old'\n  text: 'component: ov-x',\n  componentName: 'n',\n  component: 'ov-c'\n}", 'ov-c'],
    ["/* leading */ { component: `ov-t` }", null],
    ['{ text: 1 }', null]
  ])('%j -> %j', (source, tag) => {
    expect(readConfigComponentTag(source)).toBe(tag)
  })

  it.each([['component: 1'], ["{ component: 'ov-a'"], [undefined], ['const x = {}']])('refuses %j', (source) => {
    expect(() => readConfigComponentTag(source)).toThrow()
  })
})

describe('copying components', () => {
  const pathMap = { 'ov-button': 'basic/button', 'ov-dialog': 'service/dialog', 'ov-input': 'basic/input' }
  const templates = { 'ov-button': "<script>\nexport default { name: 'ov-button' }\n</script>", 'ov-dialog': "<script setup>\ndefineOptions({ name: 'ov-dialog' })\n</script>", 'ov-mywidget': MYWIDGET_RECORD.index_vue }

  it('writes each component under its category and lists it in copy order', async () => {
    quiet()
    const zip = new JSZip()
    const utils = new VueProjectFileUtils({ registry: registryWith('mywidget') })
    const { servicesToAdd, indexJsContent } = await utils.copyComponentsToProject(zip, 'demo', ['ov-button', 'ov-dialog', 'ov-mywidget'], templates, [], pathMap)
    expect(servicesToAdd).toEqual({})
    expect(listing(zip).filter((name) => name.endsWith('.vue'))).toEqual([
      'demo/src/components/basic/button/index.vue', 'demo/src/components/custom/mywidget/index.vue', 'demo/src/components/service/dialog/index.vue'
    ])
    expect(await text(zip, 'demo/src/components/basic/button/index.vue')).toContain('name: "OvButton"')
    expect(await text(zip, 'demo/src/components/custom/mywidget/index.vue')).toContain('name: "OvMywidget"')
    expect(await text(zip, 'demo/src/components/index.js')).toBe(indexJsContent)
    expect([...indexJsContent.matchAll(/^ {2}'(\w+)': .*import\('\.\/([\w/-]+)\/index\.vue'\)/gm)].map((m) => [m[1], m[2]])).toEqual([
      ['OvButton', 'basic/button'], ['OvDialog', 'service/dialog'], ['OvMywidget', 'custom/mywidget']
    ])
  })

  it.each([
    ['no path', 'ov-unknown', { 'ov-unknown': 'x' }, '[VueProjectFileUtils] 找不到组件路径: ov-unknown'],
    ['a path that leaves the components folder', 'ov-evil', { 'ov-evil': 'x' }, '[VueProjectFileUtils] 找不到组件路径: ov-evil'],
    ['no library text', 'ov-input', {}, '[VueProjectFileUtils] 找不到组件内容: ov-input'],
    ['no database text', 'ov-mywidget', {}, '[VueProjectFileUtils] 找不到数据库组件内容: ov-mywidget']
  ])('leaves a type with %s out of the index', async (_, type, own, warning) => {
    const logged = quiet()
    const zip = new JSZip()
    const utils = new VueProjectFileUtils({ registry: registryWith('mywidget') })
    const { indexJsContent } = await utils.copyComponentsToProject(zip, 'demo', [type, 'ov-button'], { ...own, 'ov-button': templates['ov-button'] }, [],
      { ...pathMap, 'ov-evil': '../../evil' })
    expect(logged.warn).toHaveBeenCalledWith(warning)
    expect(indexJsContent).not.toContain(utils.getComponentName(type))
    expect(indexJsContent).toContain("'OvButton'")
    expect(listing(zip).filter((name) => name.endsWith('.vue'))).toEqual(['demo/src/components/basic/button/index.vue'])
  })

  it('writes the scanning index when asked, whatever was copied', async () => {
    const zip = new JSZip()
    const { indexJsContent } = await new VueProjectFileUtils({ registry: registryWith() }).copyComponentsToProject(zip, 'debug', ['ov-button'], templates, [], pathMap, true)
    expect(indexJsContent).toBe(SCANNING_COMPONENT_INDEX)
    expect(await text(zip, 'debug/src/components/index.js')).toBe(SCANNING_COMPONENT_INDEX)
  })

  it('throws a failing write on', async () => {
    const logged = quiet()
    const archive = { folder() {}, file() { throw new Error('full') } }
    await expect(new VueProjectFileUtils({ registry: registryWith() }).copyComponentsToProject(archive, 'demo', ['ov-button'], templates, [], pathMap)).rejects.toThrow('full')
    expect(logged.error).toHaveBeenCalledWith('[VueProjectFileUtils] 复制组件到项目失败:', expect.any(Error))
  })
})

describe('bridge run-time and composables', () => {
  it('ships the bridge service and its transport unchanged', async () => {
    const zip = new JSZip()
    expect(await new VueProjectFileUtils().addBridgeServiceToProject(zip, 'demo')).toBe(true)
    const sources = await loadBridgeRuntimeSources()
    expect(await text(zip, 'demo/src/services/ComponentBridgeService.js')).toBe(sources['ComponentBridgeService.js'])
    expect(await text(zip, 'demo/src/services/TransportAdapter.ts')).toBe(sources['TransportAdapter.ts'])
    expect(sources['ComponentBridgeService.js']).toContain("from './TransportAdapter.ts'")
  })

  it('ships each composable under its export name with relative imports', async () => {
    quiet()
    const zip = new JSZip()
    expect(await new VueProjectFileUtils().copyComposablesToProject(zip, 'demo')).toBe(true)
    const carried = (await loadComposableSources()).filter(({ text }) => text !== null)
    expect(carried.map(({ fileName }) => fileName)).toContain('useComponentBridge.ts')
    expect(listing(zip).filter((name) => !name.endsWith('/'))).toEqual(carried.map(({ fileName }) => `demo/src/composables/${fileName}`))
    for (const { fileName } of carried) {
      const shipped = await text(zip, `demo/src/composables/${fileName}`)
      expect(shipped, fileName).not.toMatch(/['"]@\/(services|utils)\//)
    }
    expect(await text(zip, 'demo/src/composables/useComponentBridge.ts')).toContain("from '../services/ComponentBridgeService'")
    expect(SHIPPED_COMPOSABLES).toHaveLength(19)
  })

  it('rewrites both quote forms to single quotes', async () => {
    const zip = new JSZip()
    const utils = new VueProjectFileUtils({
      loadComposables: async () => [{ fileName: 'useX.ts', text: 'import a from "@/services/a.js"\nimport b from \'@/utils/b\'\nimport c from "@/stores/c"\n' }]
    })
    await utils.copyComposablesToProject(zip, 'demo')
    expect(await text(zip, 'demo/src/composables/useX.ts')).toBe("import a from '../services/a.js'\nimport b from '../utils/b'\nimport c from \"@/stores/c\"\n")
  })

  it.each([
    ['bridge', (utils, zip) => utils.addBridgeServiceToProject(zip, 'demo'), '[DEBUG] 添加桥接服务失败:'],
    ['composables', (utils, zip) => utils.copyComposablesToProject(zip, 'demo'), '[VueProjectFileUtils] 复制composables目录失败:']
  ])('the %s step throws its failure on', async (_, step, line) => {
    const logged = quiet()
    const utils = new VueProjectFileUtils({ loadBridgeSources: async () => ({}), loadComposables: async () => { throw new Error('x') } })
    await expect(step(utils, new JSZip())).rejects.toThrow()
    expect(logged.error).toHaveBeenCalledWith(line, expect.any(Error))
  })
})

describe('static assets', () => {
  const PNG = 'iVBORw0KGgo='

  it('writes the two static files and every image that has data and a name', async () => {
    const logged = quiet()
    const zip = new JSZip()
    await new VueProjectFileUtils().copyStaticAssets(zip, 'demo', [
      { filename: 'a.png', data: PNG },
      { filename: 'b.png', data: btoa('second') },
      { filename: 'empty.png' },
      { filename: 'bad.png', data: '***' },
      { filename: '../escape.png', data: PNG },
      { data: PNG }
    ])
    expect(listing(zip).filter((name) => !name.endsWith('/') && !name.startsWith('demo/public/images/'))).toEqual([
      'demo/public/robots.txt', 'demo/src/assets/images/a.png', 'demo/src/assets/images/b.png', 'demo/src/assets/variables.css'
    ])
    expect([...(await zip.file('demo/src/assets/images/a.png').async('uint8array'))]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
    expect(await text(zip, 'demo/src/assets/images/b.png')).toBe('second')
    const failures = logged.error.mock.calls.map(([line, error]) => [line, error.message.split(':')[0]])
    expect(failures).toEqual([
      ['[VueProjectFileUtils] 添加图片失败: bad.png', 'Base64解码失败'],
      ['[VueProjectFileUtils] 添加图片失败: ../escape.png', '无效的文件名']
    ])
  })

  it('a later image of the same name replaces the earlier one, and no images means no images folder', async () => {
    const zip = new JSZip()
    const utils = new VueProjectFileUtils()
    await utils.copyStaticAssets(zip, 'demo', [{ filename: 'a.png', data: btoa('one') }, { filename: 'a.png', data: btoa('two') }])
    expect(await text(zip, 'demo/src/assets/images/a.png')).toBe('two')
    const bare = new JSZip()
    await utils.copyStaticAssets(bare, 'demo')
    expect(bare.files['demo/src/assets/images/']).toBeUndefined()
  })

  // A picture a library default names by its root address would be a broken
  // image in the exported app unless the export serves it at that address.
  it('ships every picture a library default names, at the address it names', async () => {
    const configs = Object.values(import.meta.glob('/src/components/library/*/*/config.js', { eager: true, import: 'default' }))
    const addresses = []
    const collect = (value) => {
      if (typeof value === 'string' && /^\/[^/].*\.(svg|png|jpe?g|gif|webp)$/i.test(value)) addresses.push(value)
      else if (value && typeof value === 'object') Object.values(value).forEach(collect)
    }
    // The top-level icon is the palette's own, never part of a design.
    for (const { icon, ...config } of configs) collect(config)
    expect(addresses).toContain('/images/logo-ov.svg')
    const zip = new JSZip()
    await new VueProjectFileUtils().copyStaticAssets(zip, 'demo')
    for (const address of addresses) expect(await text(zip, `demo/public${address}`), address).toMatch(/^<svg|^\S/)
  })

  it('never fails', async () => {
    const logged = quiet()
    await expect(new VueProjectFileUtils().copyStaticAssets({ file() { throw new Error('x') } }, 'demo')).resolves.toBeUndefined()
    expect(logged.error).toHaveBeenCalledWith('[VueProjectFileUtils] 复制静态资源失败:', expect.any(Error))
  })
})

describe('configuration files and the server skeleton', () => {
  it('writes the seven root and entry files', () => {
    const zip = new JSZip()
    writeConfigFiles(zip, 'demo')
    expect(listing(zip).filter((name) => !name.endsWith('/'))).toEqual([
      'demo/README.md', 'demo/index.html', 'demo/package.json', 'demo/src/App.vue', 'demo/src/main.js', 'demo/src/stores/index.js', 'demo/vite.config.js'
    ])
  })

  it('adds the server and extends the manifest after the existing keys', async () => {
    const zip = new JSZip()
    writeConfigFiles(zip, 'demo')
    await new VueProjectFileUtils().generateBackendStructure(zip, 'demo')
    for (const folder of ['server', 'server/routes', 'server/controllers', 'server/models']) expect(zip.files[`demo/${folder}/`]?.dir, folder).toBe(true)
    for (const file of ['index.js', 'package.json', 'routes/api.js', 'controllers/dataController.js']) expect(zip.file(`demo/server/${file}`), file).not.toBeNull()
    const manifestText = await text(zip, 'demo/package.json')
    expect(manifestText.endsWith('}')).toBe(true)
    const manifest = JSON.parse(manifestText)
    expect(Object.keys(manifest.dependencies)).toEqual(['vue', 'vue-router', 'pinia', 'element-plus', 'chart.js', 'vue-chartjs', '@element-plus/icons-vue', 'dompurify', 'express', 'cors', 'body-parser'])
    expect(Object.entries(manifest.scripts).slice(-2)).toEqual([['server', 'cd server && npm install && node index.js'], ['dev:full', 'concurrently "npm run dev" "npm run server"']])
    expect(Object.keys(manifest.devDependencies).at(-1)).toBe('concurrently')
    const server = JSON.parse(await text(zip, 'demo/server/package.json'))
    expect(server.name).toBe('demo-server')
    expect(Object.keys(server.dependencies)).toEqual(['express', 'cors', 'body-parser'])
  })
})

describe('project names', () => {
  it.each([
    ['my-vue-app', null],
    ['orvane-export', null],
    ['App_2.0', null],
    ['MyApp', null],
    ['', '项目名称不能为空'],
    [undefined, '项目名称不能为空'],
    ['a/b', '项目名称不能包含路径分隔符'],
    ['a\\b', '项目名称不能包含路径分隔符'],
    ['..', '项目名称不能包含".."'],
    ['a..b', '项目名称不能包含".."'],
    ['.hidden', '项目名称只能包含英文字母、数字、"-"、"_"和"."，并以字母或数字开头'],
    ['my app', '项目名称只能包含英文字母、数字、"-"、"_"和"."，并以字母或数字开头'],
    ['我的项目', '项目名称只能包含英文字母、数字、"-"、"_"和"."，并以字母或数字开头'],
    ["a'b", '项目名称只能包含英文字母、数字、"-"、"_"和"."，并以字母或数字开头'],
    ['a'.repeat(215), '项目名称不能超过214个字符']
  ])('%j -> %j', (name, message) => {
    expect(checkProjectName(name)).toBe(message)
    expect(new VueProjectFileUtils().checkProjectName(name)).toBe(message)
  })
})
