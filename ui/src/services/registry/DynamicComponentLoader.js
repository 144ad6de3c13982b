// Turns user-made components kept in the local component database into working
// components inside the running editor: the configuration is evaluated, each
// single-file source is split with the single-file-component compiler (loaded
// on first use), its component object is evaluated with a fixed set of Vue and
// bridge functions in scope, and Vue's template compiler compiles the template
// when the part first renders. The loader compiles only what is in the local
// database and never fetches code.
import { decodeHTMLStrict } from 'entities'
import {
  ref, reactive, computed, watch, onMounted, onUnmounted, onBeforeUnmount, nextTick, defineAsyncComponent, markRaw, h
} from 'vue'
import { useComponentBridge, createEventHandlers } from '@/composables/useComponentBridge'
import componentDatabaseService from '@/services/registry/componentDatabaseService'
import { stripComments, bracketsBalanced } from '@/utils/codeScanner'
import { evaluateExpression } from '@/utils/evaluateSource'
import { isLibraryComponentTag, libraryTagClaimedBy, libraryTagTakenMessage } from '@/utils/libraryTags.js'

const TAG = '[DynamicComponentLoader]'
const DEBUG_COMPONENT_LOADING = true
const DEFAULT_NAME_PREFIX = 'ov-custom-component-'
const PLACEHOLDER_DELAY_MS = 200
const COMPILE_TIMEOUT_MS = 30000

const COMPILE_SCOPE = {
  ref, reactive, computed, watch, onMounted, onUnmounted, onBeforeUnmount, nextTick, useComponentBridge, createEventHandlers
}

export class ComponentLoadError extends Error {
  constructor(message, componentId, originalError = null, errorDetails = '') {
    super(message)
    this.name = 'ComponentLoadError'
    this.componentId = componentId
    this.originalError = originalError
    this.errorDetails = errorDetails || originalError?.stack || ''
    this.timestamp = Date.now()
    console.error(`[ComponentLoadError] ${message} (组件ID: ${componentId})`)
    if (this.errorDetails) console.error(`[ComponentLoadError] 详情: ${this.errorDetails}`)
  }

  toString() {
    return `${this.name}: ${this.message}\n组件ID: ${this.componentId}\n详情: ${this.errorDetails}`
  }
}

// The local database holds no record of the id: the component was uninstalled
// (or never installed here). It is the cause the load failure carries, so a
// caller can show that state rather than a fault.
export class ComponentNotFoundError extends Error {
  constructor(componentId) {
    super(`组件未找到: ${componentId}`)
    this.name = 'ComponentNotFoundError'
    this.componentId = componentId
  }
}

// Whether a load failed, now or at an earlier load of the id, for want of a record.
export function isComponentNotFound(error) {
  for (let cause = error; cause; cause = cause.originalError) {
    if (cause instanceof ComponentNotFoundError) return true
  }
  return false
}

const SUBSTITUTES = {
  empty: { text: '未命名组件', type: 'generic', component: 'unknown-component', style: 'unknown-component-style', _isDefaultConfig: true },
  unreadable: (message) => ({ text: '配置解析失败', type: 'error', component: 'error-component', style: 'error-component-style', _parseError: message }),
  notObject: { text: '未命名组件', type: 'generic' },
  failed: (message) => ({ text: '配置错误组件', type: 'error', component: 'error-component', style: 'error-component-style', _parseError: message })
}

const runtimeName = (config, id) => config?.component || `${DEFAULT_NAME_PREFIX}${id}`
const editorName = (config, id) => config?.style || `${runtimeName(config, id)}-editor`
const styleElementId = (id, kind) => `custom-style-${id}-${kind}`

let sfcCompiler = null
const loadSfcCompiler = async () => (sfcCompiler ??= await import('@vue/compiler-sfc'))

// The global components of an application; Vue offers no public way to remove one.
const globalComponents = (app) => app._context.components

const exposeProps = (props) => ({ props })

function placeholders(kind) {
  const spinner = (cls, text) => ({ name: cls === 'component-loading' ? 'LoadingComponent' : 'LoadingEditorComponent',
    render: () => h('div', { class: cls }, [h('div', { class: 'loading-spinner' }), h('div', { class: 'loading-text' }, text)]) })
  if (kind === 'main') {
    return {
      loadingComponent: spinner('component-loading', '加载组件中...'),
      errorComponent: {
        name: 'ErrorLoadingComponent',
        render: () => h('div', { class: 'component-error' }, [h('div', { class: 'error-icon' }, '⚠️'), h('div', { class: 'error-message' }, '组件加载失败')])
      }
    }
  }
  return {
    loadingComponent: spinner('editor-loading', '加载编辑器中...'),
    errorComponent: {
      name: 'ErrorEditorComponent',
      emits: ['retry'],
      setup(_props, { emit }) {
        return () => h('div', { class: 'editor-error' }, [
          h('div', { class: 'error-icon' }, '⚠️'),
          h('div', { class: 'error-message' }, '编辑器加载失败'),
          h('div', { class: 'error-actions' }, [h('button', { onClick: () => emit('retry') }, '重试')])
        ])
      }
    }
  }
}

class DynamicComponentLoaderService {
  constructor(database = componentDatabaseService) {
    this.database = database
    this.componentCache = new Map()
    this.editorCache = new Map()
    this.app = null
  }

  setApp(app) {
    this.app = app
  }

  async loadComponent(app, id) {
    this.setApp(app)
    if (this.componentCache.has(id)) {
      const cached = this.componentCache.get(id)
      if (cached.error) throw new ComponentLoadError(`组件 ${id} 之前加载失败: ${cached.error.message}`, id, cached.error)
      return cached
    }
    try {
      if (DEBUG_COMPONENT_LOADING) console.log(`${TAG} 开始加载组件: ${id}`)
      const record = await this._readRecord(id)
      if (!record) {
        const error = new ComponentNotFoundError(id)
        this.componentCache.set(id, { component: this.createErrorComponent(error), config: {}, error })
        throw error
      }
      const config = this.parseConfig(record.config_js)
      const component = this._lazyPart(record.index_vue, id, 'main')
      // a record without an editor source still gets one: it tells the code is empty
      const editor = this._lazyPart(record.editor_vue, id, 'editor')

      const components = globalComponents(this.app)
      const name = runtimeName(config, id)
      const editorTag = editorName(config, id)
      const taken = libraryTagClaimedBy({ component: name, style: editorTag })
      if (taken) throw new Error(libraryTagTakenMessage(taken))
      if (Object.hasOwn(components, name)) {
        console.log(`${TAG} 移除已存在的组件: ${name}`)
        delete components[name]
      }
      console.log(`${TAG} 注册组件到Vue应用: ${name}`)
      this.app.component(name, component)
      delete components[editorTag]
      console.log(`${TAG} 注册编辑器组件: ${editorTag}`)
      this.app.component(editorTag, editor)

      const entry = { component, config }
      this.componentCache.set(id, entry)
      this.editorCache.set(id, editor)
      return entry
    } catch (error) {
      console.error(`${TAG} 加载组件失败 ${id}:`, error)
      const message = error?.message || ''
      const text = message.includes('circular') ? `组件循环引用错误: ${id}` : `加载组件失败: ${message || '未知错误'}`
      throw new ComponentLoadError(text, id, error)
    }
  }

  async _readRecord(id) {
    try {
      return await this.database.getComponent(id)
    } catch (error) {
      console.error(`从数据库加载组件 ${id} 失败:`, error)
      return null
    }
  }

  _lazyPart(source, id, kind) {
    return markRaw(
      defineAsyncComponent({
        loader: this.createComponentFactory(source, id, kind),
        ...placeholders(kind),
        delay: PLACEHOLDER_DELAY_MS,
        timeout: COMPILE_TIMEOUT_MS
      })
    )
  }

  async getComponent(id) {
    if (!this.app) throw new ComponentLoadError('请先调用loadAllComponents或设置App实例', id)
    return this.loadComponent(this.app, id)
  }

  getEditor(id) {
    return this.editorCache.get(id)
  }

  async clearCache(id) {
    if (id === undefined || id === null) {
      for (const cachedId of this.componentCache.keys()) this.removeComponentStyleTags(cachedId)
      if (this.app) {
        const components = globalComponents(this.app)
        const names = Object.keys(components).filter((name) => name.startsWith(DEFAULT_NAME_PREFIX) || name.endsWith('-editor'))
        for (const name of names) delete components[name]
        console.log(`${TAG} 从Vue应用中移除 ${names.length} 个自定义组件`)
      }
      this.componentCache.clear()
      this.editorCache.clear()
      console.log(`${TAG} 清除所有组件缓存`)
      return
    }
    this.removeComponentStyleTags(id)
    if (this.app) {
      let config = {}
      try {
        const record = await this.database.getComponent(id)
        if (record?.config_js) config = this.parseConfig(record.config_js)
      } catch (error) {
        console.warn(`${TAG} 获取组件配置失败，使用默认名称: ${error?.message}`)
      }
      const components = globalComponents(this.app)
      const name = runtimeName(config, id)
      const editorTag = editorName(config, id)
      // a record naming a library tag was never registered under it
      if (!isLibraryComponentTag(name)) {
        delete components[name]
        console.log(`${TAG} 从Vue应用中移除组件: ${name}`)
      }
      if (!isLibraryComponentTag(editorTag)) {
        delete components[editorTag]
        console.log(`${TAG} 从Vue应用中移除编辑器组件: ${editorTag}`)
      }
    }
    this.componentCache.delete(id)
    this.editorCache.delete(id)
    console.log(`${TAG} 清除组件缓存: ${id}`)
  }

  async loadAllComponents(app) {
    this.setApp(app)
    try {
      const records = (await this.database.getAllComponents()) || []
      await Promise.all(
        records
          .filter((record) => record.id)
          .map((record) => this.loadComponent(app, record.id).catch((error) => console.warn(`预加载组件 ${record.id} 失败:`, error)))
      )
      return records
    } catch (error) {
      console.error('加载所有组件失败:', error)
      return []
    }
  }

  parseConfig(text) {
    try {
      const source = String(text ?? '').trim()
      if (!source) return { ...SUBSTITUTES.empty }
      if (source.startsWith('{') && source.endsWith('}')) {
        try {
          return JSON.parse(source)
        } catch (error) {
          console.log(`${TAG} 直接解析失败，尝试处理ES模块语法:`, error.message)
        }
      }
      const body = this._configBody(source)
      let config
      try {
        config = new Function(body)()
      } catch (error) {
        console.warn(`${TAG} 函数解析配置失败:`, error)
        console.warn(`${TAG} processedCode:`, body)
        try {
          const brace = /export default\s*\{/.exec(body)
          config = brace
            ? evaluateExpression(body.slice(brace.index + brace[0].length - 1, body.lastIndexOf('}') + 1))
            : evaluateExpression(body.replace(/return\s*/g, '').replace(/export default\s*/g, ''))
        } catch (second) {
          console.error(`${TAG} eval解析配置失败:`, second)
          return SUBSTITUTES.unreadable(second.message)
        }
      }
      if (config === null || typeof config !== 'object') {
        console.warn(`${TAG} 配置解析结果不是对象:`, config)
        config = { ...SUBSTITUTES.notObject }
      }
      console.log(`${TAG} 成功解析组件配置:`, config)
      return config
    } catch (error) {
      console.error(`${TAG} 解析组件配置失败:`, error)
      return SUBSTITUTES.failed(error?.message)
    }
  }

  // Rewrites module syntax into the body of a function that answers the configuration.
  _configBody(source) {
    if (source.includes('export default')) {
      return `${source.replace(/export default\s*/, 'const __config = ')};\nreturn __config;`
    }
    if (source.includes('export ')) {
      const names = [...source.matchAll(/export\s+(?:const|let|var|function|class)\s+([A-Za-z_$][\w$]*)/g)].map((m) => m[1])
      return `${source.replace(/export\s+/g, '')}\nreturn { ${names.join(', ')} };`
    }
    return source.includes('return') ? source : `return ${source};`
  }

  createComponentFactory(source, id, kind) {
    return async () => {
      try {
        if (typeof source !== 'string' || !source.trim()) throw new Error(`组件代码为空 (${id}, ${kind})`)
        const { script, template, styles } = await this.parseSFCComponent(this.decodeHtmlEntities(source))
        console.log(`${TAG} 组件部分 (${id}, ${kind}):`, { script, template, styles })
        const fallbackFrom = (name) => ({ name, props: ['datas'], template: template || '<div>组件模板缺失</div>', setup: exposeProps })
        if (!script) {
          console.warn(`${TAG} 组件没有<script>标签 (${id}, ${kind})`)
          this._addStyle(id, kind, styles)
          return fallbackFrom(`DefaultComponent${String(id).slice(0, 8)}`)
        }
        const body = this._rewriteGlobalOrvane(script, id)
        const start = /export\s+default\s*\{/.exec(body)
        if (!start) {
          console.warn(`${TAG} 无法提取组件定义 (${id}, ${kind})`)
          const named = /name\s*:\s*(['"`])(.*?)\1/.exec(body)
          return fallbackFrom(named ? named[2] : `Component${String(id).slice(0, 8)}`)
        }
        const objectText = this.cleanCodeComments(body.slice(start.index + start[0].length - 1, body.lastIndexOf('}') + 1))
        const definition = this._evaluateDefinition(objectText, kind)
        definition.template = template || '<div class="missing-template">组件模板缺失</div>'
        this._addStyle(id, kind, styles)
        console.log(`${TAG} 组件定义 (${id}, ${kind}):`, definition)
        return definition
      } catch (error) {
        console.error(`${TAG} 创建组件失败 (${id}, ${kind}):`, error)
        return {
          name: kind === 'main' ? 'ErrorFallbackComponent' : 'ErrorFallbackEditor',
          setup: () => ({ message: error?.message || '未知错误' }),
          template: `<div class="component-error-fallback"><div class="error-icon">⚠️</div><div class="error-title">${
            kind === 'main' ? '组件加载失败' : '编辑器加载失败'
          }</div><div class="error-message">{{ message }}</div></div>`
        }
      }
    }
  }

  _evaluateDefinition(objectText, kind) {
    try {
      if (!this.checkBracesBalance(objectText)) throw new Error('组件定义括号不匹配')
      return evaluateExpression(objectText, COMPILE_SCOPE)
    } catch (error) {
      console.warn(`${TAG} 使用Function创建组件失败，尝试使用eval: ${error.message}`)
    }
    try {
      return this._evaluateWithGlobals(objectText)
    } catch (error) {
      console.error(`${TAG} 组件解析失败，使用备用组件: ${error.message}`)
      return { name: kind === 'main' ? 'FallbackComponent' : 'FallbackComponentEditor', props: ['datas'], setup: exposeProps }
    }
  }

  // The second attempt evaluates in the page's global scope, so the scope names
  // are page globals for exactly that moment.
  _evaluateWithGlobals(objectText) {
    const saved = Object.keys(COMPILE_SCOPE).map((name) => [name, Object.hasOwn(window, name), window[name]])
    Object.assign(window, COMPILE_SCOPE)
    try {
      return (0, eval)(`(\n${objectText}\n)`)
    } finally {
      for (const [name, had, value] of saved) {
        if (had) window[name] = value
        else delete window[name]
      }
    }
  }

  _rewriteGlobalOrvane(script, id) {
    if (!script.includes('window.Orvane')) return script
    console.log(`${TAG} 检测到组件使用全局Orvane API: ${id}`)
    const FALLBACKS = [
      ['ref', '(val) => ({ value: val })'],
      ['reactive', '(obj) => obj'],
      ['onMounted', '(fn) => setTimeout(fn, 0)'],
      ['onUnmounted', '() => {}']
    ]
    return script.replace(/const\s*\{([^}]*)\}\s*=\s*window\.Orvane(?![\w$])\s*;?/g, (_match, names) => {
      const helpers = FALLBACKS.map(([name, fallback]) =>
        `const _${name} = ${names.includes(name) ? `${name} || (${fallback})` : 'undefined'};`)
      return [`const _Orvane = window.Orvane || {};`, `const {${names}} = _Orvane;`, ...helpers].join('\n')
    })
  }

  _addStyle(id, kind, styles) {
    if (!styles?.length) return
    const elementId = styleElementId(id, kind)
    if (document.getElementById(elementId)) return
    const element = document.createElement('style')
    element.id = elementId
    element.textContent = styles.join('\n')
    document.head.appendChild(element)
  }

  removeComponentStyleTags(id) {
    try {
      for (const kind of ['main', 'editor']) {
        const element = document.getElementById(styleElementId(id, kind))
        if (!element) continue
        element.remove()
        console.log(`${TAG} 移除样式标签: ${element.id}`)
      }
    } catch (error) {
      console.warn(`${TAG} 移除样式标签失败: ${error?.message}`)
    }
  }

  async parseSFCComponent(source) {
    try {
      const { parse } = await loadSfcCompiler()
      const { descriptor } = parse(source)
      return {
        script: descriptor.script?.content ?? null,
        template: descriptor.template?.content ?? null,
        styles: descriptor.styles.map((style) => style.content)
      }
    } catch (error) {
      console.error(`${TAG} SFC解析失败:`, error)
      return { script: null, template: null, styles: [] }
    }
  }

  // Character references are decoded as text: no markup of the source is
  // ever parsed.
  decodeHtmlEntities(text) {
    if (!text) return ''
    const decoded = decodeHTMLStrict(text)
    return decoded
      .replace(/&lt;/g, '<')
      .replace(/&gt;/g, '>')
      .replace(/&quot;/g, '"')
      .replace(/&#39;/g, "'")
      .replace(/&amp;/g, '&')
  }

  cleanCodeComments(text) {
    return stripComments(text)
  }

  checkBracesBalance(text) {
    return bracketsBalanced(text)
  }

  async extractTemplate(source) {
    if (!source) return null
    return (await this.parseSFCComponent(source)).template
  }

  async extractStyle(source) {
    if (!source) return null
    const { styles } = await this.parseSFCComponent(source)
    return styles.length ? styles.join('\n') : null
  }

  createErrorComponent(error) {
    const message = error?.message || '组件加载失败'
    return markRaw({
      name: 'ErrorComponent',
      render: () => h('div', { class: 'component-error' }, [h('div', { class: 'error-icon' }, '⚠️'), h('div', message)])
    })
  }
}

export { DynamicComponentLoaderService }

const DynamicComponentLoader = new DynamicComponentLoaderService()
export default DynamicComponentLoader
