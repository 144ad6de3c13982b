// The fixed files of an exported Vue project. These texts are a format: npm,
// Node.js and Vite read them, and live debug mode compares regenerated files
// with the ones on disk, so every character counts. Lines end with "\n"; a file
// ends with one only where its constant below does.
import { generatePage, generatePageVue, serializeWithExpressions } from './pageGenerator.js'
import { API_ROUTE_JS, DATA_CONTROLLER_JS, SERVER_DEPENDENCIES, SERVER_INDEX_JS } from './exportServerTemplates.js'
import { README_BODY } from './exportedReadme.js'

export const DEFAULT_PAGE_TITLE = 'Orvane 导出项目'

export const FRONTEND_DEPENDENCIES = Object.freeze({
  vue: '^3.3.4',
  'vue-router': '^4.2.4',
  pinia: '^2.1.6',
  'element-plus': '^2.3.12',
  'chart.js': '^4.4.0',
  'vue-chartjs': '^5.3.0',
  '@element-plus/icons-vue': '^2.1.0',
  dompurify: '^3.5.1'
})

export const FRONTEND_DEV_DEPENDENCIES = Object.freeze({
  '@vitejs/plugin-vue': '^4.3.4',
  vite: '^4.4.9',
  terser: '^5.4.0',
  less: '^4.1.3'
})

// Both manifests are written in this form, with no final line feed.
export function manifestText(manifest) {
  return JSON.stringify(manifest, null, 2)
}

// What an exported page may load and run. A host reaches its components
// through the bridge, so no inline script, handler attribute or script
// address runs; the page's own scripts do, styles may be inline, images and
// media come from anywhere, and it talks to the web APIs it calls and to the
// host's loopback WebSocket.
export const EXPORTED_PAGE_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  'img-src * data: blob:',
  'media-src * data: blob:',
  "font-src 'self' data:",
  "connect-src 'self' https: http://127.0.0.1:* http://localhost:* ws://127.0.0.1:* ws://localhost:*",
  "frame-src 'self'",
  "object-src 'none'",
  "base-uri 'self'",
  "form-action 'self'"
].join('; ')

export { toPascalCase } from '@/utils/pascalCase.js'

// Window names and file names end up inside single-quoted route fields.
export function singleQuoted(text) {
  const escaped = String(text ?? '').replace(/[\\'\n\r\u2028\u2029]/g, (c) => ({
    '\\': '\\\\',
    "'": "\\'",
    '\n': '\\n',
    '\r': '\\r',
    '\u2028': '\\u2028',
    '\u2029': '\\u2029'
  })[c])
  return `'${escaped}'`
}

const VITE_CONFIG = `import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { resolve } from 'path';

export default defineConfig({
  plugins: [vue()],
  resolve: {
    alias: {
      '@': resolve(__dirname, 'src')
    }
  },
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    assetsInlineLimit: 4096,
    rollupOptions: {
      output: {
        assetFileNames: (assetInfo) => {
          const extType = (assetInfo.name || '').split('.').pop();
          if (/png|jpe?g|svg|gif|tiff|bmp|ico/i.test(extType)) {
            return 'assets/images/[name]-[hash].[ext]';
          }
          return 'assets/[name]-[hash].[ext]';
        },
        chunkFileNames: 'assets/js/[name]-[hash].js',
        entryFileNames: 'assets/js/[name]-[hash].js'
      }
    },
    minify: 'terser',
    terserOptions: {
      compress: {
        drop_console: false,
        drop_debugger: true
      }
    }
  },
  server: {
    host: '127.0.0.1',
    port: 3000,
    open: false,
    // pages of other sites must not read what the dev server serves
    cors: { origin: /^https?:\\/\\/(?:127\\.0\\.0\\.1|localhost|\\[::1\\])(?::\\d+)?$/ },
    strictPort: false
  }
});
`

const MAIN_JS = `import { createApp } from 'vue'
import App from './App.vue'
import router from './router'
import { createPinia } from 'pinia'
import ElementPlus from 'element-plus'
import 'element-plus/dist/index.css'
import * as ElementPlusIconsVue from '@element-plus/icons-vue'
import OrvaneComponents from '@/components'
import zhCn from 'element-plus/es/locale/lang/zh-cn'

const pinia = createPinia()
const app = createApp(App)

for (const [key, component] of Object.entries(ElementPlusIconsVue)) {
  app.component(key, component)
}

app.use(router)
app.use(pinia)
app.use(ElementPlus, {locale: zhCn, size: 'default' })
app.use(OrvaneComponents)

app.config.errorHandler = (err, vm, info) => {
  console.error('应用错误:', err)
  console.error('错误组件:', vm)
  console.error('错误信息:', info)
}

app.mount('#app')

export { app, router, pinia }
`

const APP_VUE = `<template>
  <router-view />
</template>

<script>
import { defineComponent } from 'vue'

export default defineComponent({
  name: 'App'
})
</script>

<style>
html, body {
  margin: 0;
  padding: 0;
  height: 100%;
  font-family: 'Helvetica Neue', Helvetica, 'PingFang SC', 'Hiragino Sans GB', 'Microsoft YaHei', '微软雅黑', Arial, sans-serif;
  -webkit-font-smoothing: antialiased;
  -moz-osx-font-smoothing: grayscale;
  background-color: #f5f7fa;
}

#app {
  height: 100%;
  width: 100%;
  overflow: hidden;
}

::-webkit-scrollbar {
  width: 6px;
  height: 6px;
}

::-webkit-scrollbar-track {
  background: #f1f1f1;
  border-radius: 3px;
}

::-webkit-scrollbar-thumb {
  background: #c1c1c1;
  border-radius: 3px;
}

::-webkit-scrollbar-thumb:hover {
  background: #a8a8a8;
}

.fade-enter-active,
.fade-leave-active {
  transition: opacity 0.3s ease;
}

.fade-enter-from,
.fade-leave-to {
  opacity: 0;
}
</style>
`

const ROUTER_IMPORT = "import { createRouter, createWebHashHistory } from 'vue-router'"

const ROUTER_TAIL = `const router = createRouter({
  history: createWebHashHistory("./"),
  routes
})

export default router`

function routeObject({ path, name, component, title }) {
  return [
    '    {',
    `      path: ${singleQuoted(path)},`,
    `      name: ${singleQuoted(name)},`,
    `      component: ${component}${title === undefined ? '' : ','}`,
    ...(title === undefined ? [] : [`      meta: { title: ${singleQuoted(title)} }`]),
    '    }'
  ].join('\n')
}

function routerText(head, routes) {
  return `${head}\n\nconst routes = [\n${routes.map(routeObject).join(',\n')}\n]\n\n${ROUTER_TAIL}`
}

const DEFAULT_ROUTER = routerText(`//如果未提供参数，使用默认的路由配置\n${ROUTER_IMPORT}`, [
  { path: '/', name: 'home', component: "() => import('../views/MainPage.vue')" }
])

const STORE_JS = `import { defineStore } from 'pinia'

export const useAppStore = defineStore('app', {
  state: () => ({
    appName: 'Orvane 应用',
    theme: 'light',
    loading: false,
    // 组件ID -> 组件数据
    components: {},
    message: null
  }),

  getters: {
    isLoading: (state) => state.loading,
    getComponentById: (state) => (id) => state.components[id] || null,
    allComponents: (state) => state.components,
    currentTheme: (state) => state.theme
  },

  actions: {
    setAppName(name) {
      this.appName = name
    },

    setTheme(theme) {
      this.theme = theme
    },

    setLoading(status) {
      this.loading = status
    },

    setComponent(id, component) {
      this.components[id] = component
    },

    removeComponent(id) {
      delete this.components[id]
    },

    showMessage(message) {
      this.message = message
    },

    clearMessage() {
      this.message = null
    }
  }
})

export function useApplication() {
  const appStore = useAppStore()

  return {
    appStore
  }
}
`

// "server/package.json", written by the backend step of the assembly.
export function serverPackageJson(projectName) {
  return manifestText({
    name: `${projectName}-server`,
    version: '1.0.0',
    type: 'module',
    private: true,
    main: 'index.js',
    scripts: { start: 'node index.js' },
    dependencies: { ...SERVER_DEPENDENCIES }
  })
}

export const ROBOTS_TXT = 'User-agent: *\nDisallow:'

export const VARIABLES_CSS = `:root {
  --primary-color: #409eff;
  --success-color: #67c23a;
  --warning-color: #e6a23c;
  --danger-color: #f56c6c;
  --info-color: #909399;
  
  --text-color: #303133;
  --border-color: #dcdfe6;
  --background-color: #f8f9fa;
}
`

const INDEX_HEAD = `// 自动导出的组件库索引文件
import { defineAsyncComponent } from 'vue';
`

// The table stays a plain name-to-component map for the pages' spread; the
// hidden install lets main.js hand it to app.use as a plugin.
const INDEX_TAIL = `
// 导出组件列表
export default components;

// 注册所有组件到Vue应用
export function registerComponents(app) {
  Object.entries(components).forEach(([name, component]) => {
    app.component(name, component);
  });
}

Object.defineProperty(components, 'install', { value: registerComponents });
`

export function listedComponentIndex(entries) {
  const lines = entries.map(
    ({ name, path }) => `  ${singleQuoted(name)}: defineAsyncComponent(() => import(${singleQuoted(`./${path}/index.vue`)})),`
  )
  return `${INDEX_HEAD}\n// 组件注册表\nconst components = {\n${lines.map((line) => `${line}\n`).join('')}};\n${INDEX_TAIL}`
}

export const SCANNING_COMPONENT_INDEX = `${INDEX_HEAD}
// 扫描所有组件目录：同步导入只用于读取组件名，加载时按需导入
const componentModules = import.meta.glob('./**/*/index.vue', { eager: true });
const componentFiles = import.meta.glob('./**/*/index.vue');

// 组件注册表
const components = {};

Object.keys(componentModules).forEach((path) => {
  const definition = componentModules[path].default;
  let name = definition && definition.name;
  if (!name) {
    const match = path.match(/^\\.\\/[\\w-]+\\/([\\w-]+)\\/index\\.vue$/);
    if (!match) {
      return;
    }
    name = 'Ov' + match[1].split('-').map((part) => part.charAt(0).toUpperCase() + part.slice(1)).join('');
  }
  components[name] = defineAsyncComponent(() => componentFiles[path]());
});
${INDEX_TAIL}`

export class VueProjectTemplateGenerator {
  generatePackageJson(projectName) {
    return manifestText({
      name: projectName,
      version: '0.1.0',
      private: true,
      type: 'module',
      scripts: { dev: 'vite', build: 'vite build', preview: 'vite preview' },
      dependencies: { ...FRONTEND_DEPENDENCIES },
      devDependencies: { ...FRONTEND_DEV_DEPENDENCIES }
    })
  }

  generateViteConfigJs() {
    return VITE_CONFIG
  }

  generateIndexHtml(title) {
    return `<!DOCTYPE html>
<html lang="zh-CN">
  <head>
    <meta charset="UTF-8" />
    <meta http-equiv="Content-Security-Policy" content="${EXPORTED_PAGE_POLICY}" />
    <link rel="icon" href="/favicon.ico" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>${title || DEFAULT_PAGE_TITLE}</title>
  </head>
  <body>
    <div id="app"></div>
    <script type="module" src="/src/main.js"></script>
  </body>
</html>`
  }

  generateMainJs() {
    return MAIN_JS
  }

  generateAppVue() {
    return APP_VUE
  }

  generateRouterJs(importLines, routes) {
    if (!importLines?.length || !routes?.length) return DEFAULT_ROUTER
    return routerText([ROUTER_IMPORT, ...importLines].join('\n'), routes)
  }

  generateStoreJs() {
    return STORE_JS
  }

  generateReadme(projectName) {
    return `# ${projectName}\n\n${README_BODY}`
  }

  generateServerIndexJs() {
    return SERVER_INDEX_JS
  }

  generateApiRouteJs() {
    return API_ROUTE_JS
  }

  generateDataControllerJs() {
    return DATA_CONTROLLER_JS
  }

  generatePageVue(projectName, canvas, pageName, imageMapping = {}) {
    return generatePageVue(projectName, canvas, pageName, imageMapping)
  }

  generatePage(projectName, canvas, pageName, imageMapping = {}) {
    return generatePage(projectName, canvas, pageName, imageMapping)
  }

  serializeWithExpressions(value, depth = 0) {
    return serializeWithExpressions(value, depth)
  }
}

export const vueProjectTemplateGenerator = new VueProjectTemplateGenerator()

export default vueProjectTemplateGenerator
