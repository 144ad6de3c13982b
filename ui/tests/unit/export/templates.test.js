import { describe, it, expect, vi } from 'vitest'
import { setActivePinia, createPinia, defineStore } from 'pinia'
import { parse } from '@vue/compiler-sfc'
import {
  vueProjectTemplateGenerator as generator,
  toPascalCase,
  listedComponentIndex,
  serverPackageJson,
  SCANNING_COMPONENT_INDEX,
  ROBOTS_TXT,
  VARIABLES_CSS
} from '@/services/export/vueProjectTemplateGenerator.js'
import { evaluateModule } from './moduleText.js'

const FIXED_FILES = {
  'package.json': [generator.generatePackageJson('demo'), false],
  'vite.config.js': [generator.generateViteConfigJs(), true],
  'index.html': [generator.generateIndexHtml('demo'), false],
  'src/main.js': [generator.generateMainJs(), true],
  'src/App.vue': [generator.generateAppVue(), true],
  'src/router/index.js': [generator.generateRouterJs([], []), false],
  'src/stores/index.js': [generator.generateStoreJs(), true],
  'README.md': [generator.generateReadme('demo'), true],
  'src/components/index.js': [listedComponentIndex([]), true],
  'scanning src/components/index.js': [SCANNING_COMPONENT_INDEX, true],
  'public/robots.txt': [ROBOTS_TXT, false],
  'src/assets/variables.css': [VARIABLES_CSS, true],
  'server/package.json': [serverPackageJson('demo'), false],
  'server/index.js': [generator.generateServerIndexJs(), false],
  'server/routes/api.js': [generator.generateApiRouteJs(), false],
  'server/controllers/dataController.js': [generator.generateDataControllerJs(), false]
}

describe('line ends of the fixed files', () => {
  it.each(Object.entries(FIXED_FILES))('%s: single line feeds, a final one only where the format has it', (_, [text, finalLineFeed]) => {
    expect(text).not.toContain('\r')
    expect(text).not.toContain('\t')
    expect(text.endsWith('\n')).toBe(finalLineFeed)
    expect(text.endsWith('\n\n')).toBe(false)
  })
})

describe('package.json', () => {
  it('keeps the key order and the versions the generated project installs', () => {
    const text = generator.generatePackageJson('My Demo App')
    expect(text.startsWith('{\n  "name": "My Demo App",\n  "version": "0.1.0",')).toBe(true)
    const manifest = JSON.parse(text)
    expect(Object.keys(manifest)).toEqual(['name', 'version', 'private', 'type', 'scripts', 'dependencies', 'devDependencies'])
    expect(manifest).toMatchObject({ name: 'My Demo App', private: true, type: 'module' })
    expect(Object.entries(manifest.scripts)).toEqual([['dev', 'vite'], ['build', 'vite build'], ['preview', 'vite preview']])
    expect(Object.entries(manifest.dependencies)).toEqual([
      ['vue', '^3.3.4'], ['vue-router', '^4.2.4'], ['pinia', '^2.1.6'], ['element-plus', '^2.3.12'],
      ['chart.js', '^4.4.0'], ['vue-chartjs', '^5.3.0'], ['@element-plus/icons-vue', '^2.1.0'], ['dompurify', '^3.5.1']
    ])
    expect(Object.entries(manifest.devDependencies)).toEqual([
      ['@vitejs/plugin-vue', '^4.3.4'], ['vite', '^4.4.9'], ['terser', '^5.4.0'], ['less', '^4.1.3']
    ])
  })

  it('ignores a second argument and survives quotes in the name', () => {
    expect(generator.generatePackageJson('demo', { extra: true })).toBe(generator.generatePackageJson('demo'))
    expect(JSON.parse(generator.generatePackageJson('a"b')).name).toBe('a"b')
  })

  it('gives the server its own manifest', () => {
    const manifest = JSON.parse(serverPackageJson('demo'))
    expect(Object.keys(manifest)).toEqual(['name', 'version', 'type', 'private', 'main', 'scripts', 'dependencies'])
    expect(manifest).toEqual({
      name: 'demo-server', version: '1.0.0', type: 'module', private: true, main: 'index.js',
      scripts: { start: 'node index.js' },
      dependencies: { express: '^4.18.2', cors: '^2.8.5', 'body-parser': '^1.20.2' }
    })
  })
})

describe('index.html', () => {
  it.each([
    ['demo', 'demo'],
    ['', 'Orvane 导出项目'],
    [undefined, 'Orvane 导出项目']
  ])('title %j gives %j', (title, shown) => {
    const document = new DOMParser().parseFromString(generator.generateIndexHtml(title), 'text/html')
    expect(document.title).toBe(shown)
    expect(document.documentElement.lang).toBe('zh-CN')
    expect([...document.head.children].map((element) => element.tagName.toLowerCase())).toEqual(['meta', 'meta', 'link', 'meta', 'title'])
    expect(document.head.children[0].getAttribute('charset')).toBe('UTF-8')
    expect(document.head.children[1].getAttribute('http-equiv')).toBe('Content-Security-Policy')
    expect(document.querySelector('link[rel=icon]').getAttribute('href')).toBe('/favicon.ico')
    expect(document.querySelector('meta[name=viewport]').getAttribute('content')).toBe('width=device-width, initial-scale=1.0')
    expect(document.querySelector('#app')).not.toBeNull()
    const script = document.querySelector('script')
    expect([script.type, script.getAttribute('src')]).toEqual(['module', '/src/main.js'])
    expect(generator.generateIndexHtml(title).endsWith('</html>')).toBe(true)
  })
})

describe('the page policy of index.html', () => {
  const policy = new DOMParser()
    .parseFromString(generator.generateIndexHtml('demo'), 'text/html')
    .querySelector('meta[http-equiv="Content-Security-Policy"]')
    .getAttribute('content')
  const sources = Object.fromEntries(policy.split(';').map((part) => part.trim().split(/\s+/)).map(([name, ...list]) => [name, list]))

  // A generated page runs its own scripts only, shows images from anywhere
  // and reaches the host's loopback WebSocket and the web APIs it calls.
  it.each([
    ['script-src', ["'self'"], ["'unsafe-inline'", "'unsafe-eval'", 'data:', '*', 'https:']],
    ['object-src', ["'none'"], []],
    ['base-uri', ["'self'"], ['*']],
    ['style-src', ["'self'", "'unsafe-inline'"], []],
    ['img-src', ['*', 'data:', 'blob:'], []],
    ['connect-src', ["'self'", 'https:', 'ws://127.0.0.1:*'], ['*']]
  ])('%s allows %j and never %j', (directive, allowed, refused) => {
    expect(sources[directive]).toEqual(expect.arrayContaining(allowed))
    for (const source of refused) expect(sources[directive]).not.toContain(source)
  })
})

describe('src/main.js', () => {
  const text = generator.generateMainJs()
  const lines = text.split('\n')

  it('imports in the fixed order and writes no semicolons', () => {
    expect(lines.filter((line) => line.startsWith('import'))).toEqual([
      "import { createApp } from 'vue'",
      "import App from './App.vue'",
      "import router from './router'",
      "import { createPinia } from 'pinia'",
      "import ElementPlus from 'element-plus'",
      "import 'element-plus/dist/index.css'",
      "import * as ElementPlusIconsVue from '@element-plus/icons-vue'",
      "import OrvaneComponents from '@/components'",
      "import zhCn from 'element-plus/es/locale/lang/zh-cn'"
    ])
    expect(lines.filter((line) => line.trimEnd().endsWith(';'))).toEqual([])
  })

  it('installs the plug-ins in order, reports errors and mounts', () => {
    const order = ['const pinia = createPinia()', 'const app = createApp(App)', 'app.component(key, component)',
      'app.use(router)', 'app.use(pinia)', "app.use(ElementPlus, {locale: zhCn, size: 'default' })",
      'app.use(OrvaneComponents)', 'app.config.errorHandler = (err, vm, info) =>', "app.mount('#app')",
      'export { app, router, pinia }']
    const positions = order.map((statement) => text.indexOf(statement))
    expect(positions.every((position) => position >= 0)).toBe(true)
    expect([...positions].sort((a, b) => a - b)).toEqual(positions)
    for (const label of ['应用错误:', '错误组件:', '错误信息:']) expect(text).toContain(`console.error('${label}',`)
  })
})

describe('src/App.vue', () => {
  const { descriptor, errors } = parse(generator.generateAppVue())

  it('is a component named App holding one router-view', () => {
    expect(errors).toEqual([])
    expect(descriptor.template.content.trim()).toBe('<router-view />')
    expect(descriptor.script.content).toContain('defineComponent')
    expect(descriptor.script.content).toMatch(/name: 'App'/)
  })

  it('styles the page without scoping', () => {
    expect(descriptor.styles).toHaveLength(1)
    const [style] = descriptor.styles
    expect(style.scoped).toBeFalsy()
    for (const rule of ['margin: 0;', 'overflow: hidden;', 'background-color: #f5f7fa;', 'width: 6px;', 'background: #f1f1f1;',
      'background: #c1c1c1;', 'background: #a8a8a8;', 'transition: opacity 0.3s ease;', 'opacity: 0;',
      "font-family: 'Helvetica Neue', Helvetica, 'PingFang SC', 'Hiragino Sans GB', 'Microsoft YaHei', '微软雅黑', Arial, sans-serif;"]) {
      expect(style.content).toContain(rule)
    }
  })
})

describe('src/router/index.js', () => {
  const routes = [
    { path: '/', name: 'home', component: 'Home' },
    { path: '/page_2', name: '第二页', component: 'Page_2', meta: { title: 'x' } }
  ]
  const imports = ["import Home from '../views/Home.vue'", "import Page_2 from '../views/Page_2.vue'"]

  it('writes one object per route, separated by a comma and a line feed', () => {
    expect(generator.generateRouterJs(imports, routes)).toBe(`import { createRouter, createWebHashHistory } from 'vue-router'
import Home from '../views/Home.vue'
import Page_2 from '../views/Page_2.vue'

const routes = [
    {
      path: '/',
      name: 'home',
      component: Home
    },
    {
      path: '/page_2',
      name: '第二页',
      component: Page_2
    }
]

const router = createRouter({
  history: createWebHashHistory("./"),
  routes
})

export default router`)
  })

  it('drops members other than path, name and component', () => {
    const bare = routes.map(({ path, name, component }) => ({ path, name, component }))
    expect(generator.generateRouterJs(imports, routes)).toBe(generator.generateRouterJs(imports, bare))
  })

  it.each([
    ['no imports', [], routes],
    ['no routes', imports, []],
    ['nothing', undefined, undefined]
  ])('falls back to the default router with %s', (_, importLines, routeList) => {
    expect(generator.generateRouterJs(importLines, routeList)).toBe(`//如果未提供参数，使用默认的路由配置
import { createRouter, createWebHashHistory } from 'vue-router'

const routes = [
    {
      path: '/',
      name: 'home',
      component: () => import('../views/MainPage.vue')
    }
]

const router = createRouter({
  history: createWebHashHistory("./"),
  routes
})

export default router`)
  })

  it('keeps a quote or a line break in a window name inside its string', () => {
    const text = generator.generateRouterJs(["import A from '../views/A.vue'"], [{ path: "/it's", name: "Tom's\nwindow\\", component: 'A' }])
    const routeTable = text.slice(text.indexOf('['), text.indexOf(']\n') + 1)
    expect(new Function('A', `return ${routeTable}`)('page')).toEqual([{ path: "/it's", name: "Tom's\nwindow\\", component: 'page' }])
  })
})

describe('src/stores/index.js', () => {
  it('defines the app store with its state, getters and actions', () => {
    setActivePinia(createPinia())
    const { useAppStore, useApplication } = evaluateModule(generator.generateStoreJs(), { defineStore })
    const store = useAppStore()
    expect(store.$id).toBe('app')
    expect(store.$state).toEqual({ appName: 'Orvane 应用', theme: 'light', loading: false, components: {}, message: null })
    store.setComponent('b1', { type: 'ov-button' })
    store.setLoading(true)
    store.setTheme('dark')
    store.setAppName('x')
    store.showMessage('hi')
    expect(store.getComponentById('b1')).toEqual({ type: 'ov-button' })
    expect(store.getComponentById('none')).toBeNull()
    expect([store.isLoading, store.currentTheme, store.appName, store.message]).toEqual([true, 'dark', 'x', 'hi'])
    store.removeComponent('b1')
    store.clearMessage()
    expect([store.allComponents, store.message]).toEqual([{}, null])
    expect(useApplication().appStore).toBe(store)
  })
})

describe('README.md', () => {
  const text = generator.generateReadme('My App')

  it('opens with the project name and keeps its sections in order', () => {
    expect(text.startsWith('# My App\n\n这是使用 Orvane 设计器导出的Vue项目。\n')).toBe(true)
    expect(text.split('\n').filter((line) => /^#{2,3} /.test(line))).toEqual([
      '## 项目设置', '## 项目结构', '## 组件使用方式', '### 按钮组件 (OvButton)', '### 输入框组件 (OvInput)',
      '## 自定义与扩展', '### 添加新组件', '### 修改现有组件', '## 注意事项'
    ])
    expect(text).toContain('```bash\n# 安装依赖\nnpm install\n\n# 开发模式启动\nnpm run dev\n\n# 构建生产版本\nnpm run build\n```')
    expect(text).toContain('如需添加新的组件，只需在 `src/components/basic/` 目录下创建新的 Vue 组件文件，并在 `src/components/index.js` 中注册即可。')
  })

  it.each(['OvButton', 'OvInput'])('shows %s with one bound datas object literal', (tag) => {
    const block = new RegExp('```vue\\n(<' + tag + '[\\s\\S]*?)\\n```').exec(text)[1]
    const literal = /:datas="(\{[\s\S]*\})"/.exec(block)[1]
    expect(block.trimEnd().endsWith('/>')).toBe(true)
    expect(Object.keys(new Function(`return (${literal})`)())[0]).toBe(tag === 'OvButton' ? 'buttonText' : 'placeholder')
  })
})

describe('component index', () => {
  const components = (text) => {
    const app = { component: vi.fn() }
    return { exports: evaluateModule(text, { defineAsyncComponent: (loader) => ({ loader }) }), app }
  }

  it('lists every copied component under its name and folder', () => {
    const text = listedComponentIndex([{ name: 'OvButton', path: 'basic/button' }, { name: 'OvDialog', path: 'service/dialog' }])
    expect(text).toContain("const components = {\n  'OvButton': defineAsyncComponent(() => import('./basic/button/index.vue')),\n" +
      "  'OvDialog': defineAsyncComponent(() => import('./service/dialog/index.vue')),\n};\n")
    const { exports, app } = components(text.replace(/import\(/g, 'String('))
    expect(Object.keys(exports.default)).toEqual(['OvButton', 'OvDialog'])
    expect({ ...exports.default }).not.toHaveProperty('install')
    exports.default.install(app)
    expect(app.component.mock.calls.map(([name]) => name)).toEqual(['OvButton', 'OvDialog'])
  })

  it('an empty list still gives a module with an empty table', () => {
    const { exports } = components(listedComponentIndex([]))
    expect(Object.keys(exports.default)).toEqual([])
    expect(typeof exports.registerComponents).toBe('function')
  })

  it('the scanning form names components by their name option or their folder', () => {
    const modules = {
      './basic/button/index.vue': { default: { name: 'OvButton' } },
      './basic/title-bar/index.vue': { default: {} },
      './custom/my-widget/index.vue': { default: { name: '' } },
      './odd.path/x y/index.vue': { default: {} }
    }
    const glob = (_pattern, options) => (options?.eager ? modules : Object.fromEntries(Object.keys(modules).map((path) => [path, () => path])))
    const text = SCANNING_COMPONENT_INDEX.replaceAll('import.meta.glob(', 'glob(')
    const exports = evaluateModule(text, { defineAsyncComponent: (loader) => ({ loader }), glob })
    const app = { component: vi.fn() }
    expect(Object.keys(exports.default)).toEqual(['OvButton', 'OvTitleBar', 'OvMyWidget'])
    expect(exports.default.OvTitleBar.loader()).toBe('./basic/title-bar/index.vue')
    exports.registerComponents(app)
    expect(app.component).toHaveBeenCalledTimes(3)
  })
})

describe('PascalCase names', () => {
  it.each([
    ['ov-button', 'OvButton'],
    ['ov-title-bar', 'OvTitleBar'],
    ['el-date-picker', 'ElDatePicker'],
    ['ov-messagebox', 'OvMessagebox'],
    ['ov-myWidget', 'OvMyWidget'],
    ['div', 'Div'],
    ['ov--x', 'OvX'],
    ['', '']
  ])('%j -> %j', (type, name) => {
    expect(toPascalCase(type)).toBe(name)
  })
})

describe('static files', () => {
  it('robots.txt allows everything', () => {
    expect(ROBOTS_TXT).toBe('User-agent: *\nDisallow:')
  })

  it('variables.css declares the colour variables with a two-blank line between the groups', () => {
    const lines = VARIABLES_CSS.split('\n')
    expect(lines[0]).toBe(':root {')
    expect(lines[6]).toBe('  ')
    expect(lines.filter((line) => line.includes('--')).map((line) => line.trim())).toEqual([
      '--primary-color: #409eff;', '--success-color: #67c23a;', '--warning-color: #e6a23c;', '--danger-color: #f56c6c;',
      '--info-color: #909399;', '--text-color: #303133;', '--border-color: #dcdfe6;', '--background-color: #f8f9fa;'
    ])
  })
})

describe('server skeleton', () => {
  const reply = () => {
    const res = { statusCode: 200, body: null }
    res.status = (code) => ((res.statusCode = code), res)
    res.json = (body) => ((res.body = body), res)
    return res
  }
  const call = (handler, req) => {
    const res = reply()
    handler({ params: {}, body: {}, ...req }, res)
    return [res.statusCode, res.body]
  }

  it('serves the in-memory list through the five handlers', () => {
    const api = evaluateModule(generator.generateDataControllerJs())
    expect(call(api.getAllData)[1].data.map((item) => item.name)).toEqual(['示例项目1', '示例项目2'])
    expect(call(api.getDataById, { params: { id: '2' } })).toEqual([200, { success: true, data: { id: 2, name: '示例项目2', description: '这是第二个示例项目' } }])
    expect(call(api.getDataById, { params: { id: '9' } })).toEqual([404, { success: false, message: '找不到指定ID的数据' }])
    expect(call(api.createData, { body: { description: 'x' } })).toEqual([400, { success: false, message: '名称字段是必需的' }])
    expect(call(api.createData, { body: { name: 'n' } })).toEqual([201, { success: true, data: { id: 3, name: 'n', description: '' } }])
    expect(call(api.updateData, { params: { id: '3' }, body: { name: '', description: 'd' } })[1].data).toEqual({ id: 3, name: 'n', description: 'd' })
    expect(call(api.updateData, { params: { id: '7' }, body: { name: 'z' } })[0]).toBe(404)
    expect(call(api.deleteData, { params: { id: '1' } })).toEqual([200, { success: true, message: '数据已成功删除' }])
    expect(call(api.deleteData, { params: { id: '1' } })[0]).toBe(404)
    for (const id of ['2', '3']) call(api.deleteData, { params: { id } })
    expect(call(api.createData, { body: { name: 'first' } })[1].data.id).toBe(1)
  })

  it('routes the five paths to the handlers of the same purpose', () => {
    const routes = []
    const router = Object.fromEntries(['get', 'post', 'put', 'delete'].map((verb) => [verb, (path, handler) => routes.push([verb, path, handler])]))
    const handlers = { getAllData: 'getAllData', getDataById: 'getDataById', createData: 'createData', updateData: 'updateData', deleteData: 'deleteData' }
    const text = generator.generateApiRouteJs().replace(/^import \{[\s\S]*?\} from [^\n]*\n/m, '')
    const exports = evaluateModule(text, { express: { Router: () => router }, ...handlers })
    expect(exports.default).toBe(router)
    expect(routes).toEqual([
      ['get', '/data', 'getAllData'], ['get', '/data/:id', 'getDataById'], ['post', '/data', 'createData'],
      ['put', '/data/:id', 'updateData'], ['delete', '/data/:id', 'deleteData']
    ])
  })

  it('starts on port 3001 of the loopback interface with the middleware in order', () => {
    const text = generator.generateServerIndexJs()
    const calls = []
    const app = { use: (...args) => calls.push(['use', ...args]), listen: (...args) => calls.push(['listen', ...args]) }
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    evaluateModule(text, {
      express: () => app,
      cors: () => 'cors',
      bodyParser: { json: () => 'json', urlencoded: (options) => `urlencoded ${JSON.stringify(options)}` },
      apiRoutes: 'api'
    })
    expect(calls.slice(0, 4)).toEqual([['use', 'cors'], ['use', 'json'], ['use', 'urlencoded {"extended":true}'], ['use', '/api', 'api']])
    const [, port, host, started] = calls[4]
    expect([port, host]).toEqual([3001, '127.0.0.1'])
    started()
    expect(log).toHaveBeenCalledWith('服务器运行在 http://127.0.0.1:3001')
    log.mockRestore()
  })
})
