// Turns the text of a single-file component from the user's development folder
// into a Vue application of its own for the debug canvas: the text is split by
// Vue's single-file-component parser, the script's options are evaluated in a
// sandbox, the style is scoped under the class of a wrapper, and the app gets
// Element Plus and its icons. The code runs with the page's rights: the debug
// canvas only loads code the user keeps on their own disk.
import { createApp, defineComponent, h, onErrorCaptured, reactive, ref, watch } from 'vue'
import { parse } from '@vue/compiler-sfc'
import ElementPlus from 'element-plus'
import * as ElementPlusIcons from '@element-plus/icons-vue'
import { deepClone } from '@/utils/deepClone'
import { deepEqual } from '@/utils/deepEqual'
import { extractComponentOptions, extractSetupOptions, extractStandardVueComponent, scriptFailureOf } from './dynamicComponent/componentOptions'
import { compileStyle, scopeClassOf } from './dynamicComponent/scopeStyle'

const TAG = '[DynamicComponentService]'

const failWith = (prefix, error) => {
  console.error(`${TAG} ${prefix}`, error)
  return new Error(prefix + (error?.message ?? String(error)), { cause: error })
}

// The time tells compiles of different page loads apart, the sequence those
// of one millisecond.
let compileSequence = 0
export const nextComponentId = () => `dynamic-${Date.now().toString(36)}-${(++compileSequence).toString(36)}`

// A copy to compare with later; values JSON cannot hold compare by identity.
function snapshotOf(value) {
  try {
    return deepClone(value)
  } catch {
    return { ...value }
  }
}

const isObject = (value) => value !== null && typeof value === 'object'

// What a mounted app lets the renderer change: the `datas` its component sees.
const appControls = new WeakMap()

// Options standing in for a script that failed set up by throwing that
// failure: the canvas shows it as a failed render, as it does a template's.
function failingWithScript(options) {
  const failure = scriptFailureOf(options)
  return failure ? { ...options, setup() { throw failure } } : options
}

const ERROR_STYLE = { padding: '10px', border: '1px solid #f56c6c', color: '#f56c6c', background: '#fef0f0' }

export class DynamicComponentService {
  parseSFC(text) {
    try {
      const { descriptor, errors } = parse(String(text ?? ''), { sourceMap: false, ignoreEmpty: false })
      if (errors.length) throw errors[0]
      const template = descriptor.template?.content.trim() ?? ''
      if (!template) {
        console.warn('组件模板缺失!')
        throw new Error('组件模板缺失')
      }
      return {
        template,
        script: (descriptor.script ?? descriptor.scriptSetup)?.content.trim() ?? '',
        style: descriptor.styles[0]?.content.trim() ?? ''
      }
    } catch (error) {
      throw failWith('解析组件失败: ', error)
    }
  }

  extractComponentOptions(script) {
    return extractComponentOptions(script)
  }

  extractStandardVueComponent(script) {
    return extractStandardVueComponent(script)
  }

  extractSetupOptions(script) {
    return extractSetupOptions(script)
  }

  // The template text is compiled by Vue when the component first renders.
  createRenderFunction() {
    return () => null
  }

  createComponentDefinition(options, _render, template) {
    return defineComponent({ ...options, template })
  }

  compileStyle(styleText, scopeId) {
    return compileStyle(styleText, scopeId)
  }

  compileComponent(text) {
    try {
      const parsed = this.parseSFC(text)
      const options = this.extractComponentOptions(parsed.script)
      const render = this.createRenderFunction(parsed.template)
      const componentId = nextComponentId()
      const { styleElement } = this.compileStyle(parsed.style, componentId)
      const component = this.createComponentDefinition(failingWithScript(options), render, parsed.template)
      if (styleElement) document.head.appendChild(styleElement)
      return { component, styleElement, componentId }
    } catch (error) {
      throw failWith('编译组件失败: ', error)
    }
  }

  // A change of `datas` reaches the handler once as ("updated", {datas}):
  // values the renderer hands in, and values already reported, are known and
  // never reported back, so the canvas page, the renderer and this app cannot
  // keep answering each other.
  createComponentApp(component, props = {}, handler, scopeId) {
    if (!component) throw failWith('创建组件应用失败: ', new Error('组件为空，无法创建应用'))
    if (typeof component !== 'object') throw failWith('创建组件应用失败: ', new Error('组件必须是一个有效的组件定义对象'))
    try {
      const { datas = {}, style = {}, class: className = {}, ...others } = props
      const current = reactive(datas)
      let known = snapshotOf(datas)
      const report = () => {
        const now = snapshotOf(current)
        if (deepEqual(now, known)) return
        known = now
        handler?.('updated', { datas: current })
      }
      const update = (payload) => {
        if (!isObject(payload)) return
        Object.assign(current, isObject(payload.datas) ? payload.datas : payload)
        report()
      }
      const root = defineComponent({
        name: 'DynamicComponentWrapper',
        setup() {
          const failure = ref(null)
          onErrorCaptured((error) => {
            failure.value = error
            return false
          })
          watch(current, report)
          return () => {
            if (failure.value) return h('div', { class: 'dynamic-component-error', style: ERROR_STYLE }, '组件渲染失败: ' + failure.value.message)
            const inner = h(component, { ...others, datas: current, style, class: className, onUpdate: update, 'onUpdate:datas': update })
            return scopeId ? h('div', { class: scopeClassOf(scopeId), style: { width: '100%', height: '100%' } }, [inner]) : inner
          }
        }
      })
      const app = createApp(root)
      // Values handed in join the `datas` the component holds; they are known,
      // so the deep watch does not report them as the component's own change.
      appControls.set(app, (given) => {
        if (reactive(given) !== current) {
          Object.assign(current, given)
          known = snapshotOf(current)
        }
        app._instance?.proxy.$forceUpdate()
      })
      if (handler) app.config.globalProperties.$eventHandler = handler
      try {
        app.use(ElementPlus)
        for (const [name, icon] of Object.entries(ElementPlusIcons)) app.component(name, icon)
      } catch (error) {
        console.warn('注册Element Plus组件失败，但继续渲染:', error)
      }
      return app
    } catch (error) {
      throw failWith('创建组件应用失败: ', error)
    }
  }

  // The renderer's way to hand a mounted app new `datas`; false when the app is not one of ours.
  updateAppDatas(app, datas) {
    const control = appControls.get(app)
    if (!control || !isObject(datas)) return false
    control(datas)
    return true
  }

  renderComponent(app, container) {
    try {
      const target = typeof container === 'string' ? document.querySelector(container) : container
      if (!target) throw new Error('找不到渲染容器: ' + container)
      return { app, result: app.mount(target) }
    } catch (error) {
      throw failWith('渲染组件失败: ', error)
    }
  }

  cleanupComponent(app, styleElement) {
    if (app?._container) {
      try {
        app.unmount()
      } catch (error) {
        console.warn('卸载组件时出现警告，可能组件未完全挂载:', error)
      }
    }
    styleElement?.parentNode?.removeChild(styleElement)
  }
}

export const dynamicComponentService = new DynamicComponentService()
export default dynamicComponentService
