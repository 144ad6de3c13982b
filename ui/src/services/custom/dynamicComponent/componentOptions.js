// Reads the component options out of the script of a single-file component
// shown on the debug canvas. The script's default export is evaluated with a
// sandbox of names in scope: the whole Vue namespace and the bridge helpers.
// Imports of other modules are never executed. A script that cannot be read
// falls back to a stock component, and the failure stays with the options:
// the debug canvas shows it where the component would be (`scriptFailureOf`).
import * as Vue from 'vue'
import { matchingBrace } from '@/utils/codeScanner'
import { evaluateExpression } from '@/utils/evaluateSource'

const TAG = '[DynamicComponentService]'
const IDENTIFIER = /^[A-Za-z_$][\w$]*$/
const BRIDGE_NAMES = ['componentBridgeService', 'EVENT_TYPES', 'useComponentBridge', 'createEventHandlers']

const pageGlobal = (name) => (typeof window !== 'undefined' && window[name] !== undefined ? window[name] : null)

function useLocalComponentBridge(options = {}) {
  const element = options.componentRef?.value
  if (!element) {
    console.warn(`${TAG} useComponentBridge: 组件引用为空，未连接桥接`)
    return undefined
  }
  element._bridgeCallbacks = options.config?.callbacks
  return { cleanup: () => delete element._bridgeCallbacks }
}

function createLocalEventHandlers(component = {}, dataGetter) {
  const identity = () => ({ componentId: component.id || 'preview-component', componentName: component.componentName || '' })
  const send = (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail: { ...detail, timestamp: Date.now() } }))
  return {
    handleClick: () => send('orvane:component:click', { type: 'click', ...identity(), data: dataGetter?.() ?? {} }),
    handleChange: (value) => send('orvane:component:change', { type: 'change', ...identity(), value })
  }
}

// The names the evaluated code sees: every export of Vue, the bridge service
// and its event types when the page has them, and the bridge helpers.
export function createSandbox() {
  const bridge = pageGlobal('OrvaneBridge')
  return {
    ...Vue,
    componentBridgeService: pageGlobal('componentBridgeService'),
    EVENT_TYPES: pageGlobal('EVENT_TYPES'),
    useComponentBridge: bridge?.useComponentBridge ?? useLocalComponentBridge,
    createEventHandlers: bridge?.createEventHandlers ?? createLocalEventHandlers,
    console,
    window
  }
}

const runInSandbox = (body, sandbox = createSandbox()) => {
  const names = Object.keys(sandbox).filter((name) => IDENTIFIER.test(name))
  return new Function(...names, body)(...names.map((name) => sandbox[name]))
}

// [imported, local] pairs of every "import { … } from 'vue'".
export function importedVueNames(script) {
  const pairs = []
  for (const [, list] of script.matchAll(/import\s*\{([^}]*)\}\s*from\s*(['"])vue\2/g)) {
    for (const entry of list.split(',').map((part) => part.trim()).filter(Boolean)) {
      const [imported, local = imported] = entry.split(/\s+as\s+/).map((part) => part.trim())
      pairs.push([imported, local])
    }
  }
  return pairs
}

// From the first "{" after "export default" to the last "}" that ends a line.
export function defaultExportObjectText(script) {
  const start = script.indexOf('export default')
  if (start < 0) return null
  const open = script.indexOf('{', start)
  if (open < 0) return null
  const endings = [...script.slice(open).matchAll(/\}[ \t]*;?[ \t]*(?=\r?\n|$)/g)]
  if (!endings.length) return null
  return script.slice(open, open + endings.at(-1).index + 1)
}

// Why the script of the options could not be used, for options that stand in
// for it.
const scriptFailures = new WeakMap()

function failedScript(options, error) {
  scriptFailures.set(options, new Error('脚本求值失败: ' + (error?.message ?? String(error)), { cause: error }))
  return options
}

export const scriptFailureOf = (options) => (options && typeof options === 'object' ? scriptFailures.get(options) ?? null : null)

// A throw in the component's own setup ends its setup with the message, so
// whoever renders it shows the failure rather than a component that works.
function guardSetup(options) {
  if (typeof options?.setup !== 'function') return options
  const own = options.setup
  return {
    ...options,
    setup(props, context) {
      let result
      try {
        result = own(props, context)
      } catch (error) {
        throw new Error('组件setup执行失败: ' + (error?.message ?? String(error)), { cause: error })
      }
      return result !== null && typeof result === 'object' ? result : { content: Vue.ref('setup返回值无效') }
    }
  }
}

// A syntax error anywhere in the script, imports aside (they are never run);
// the readings below would otherwise skip the broken part unseen.
function syntaxErrorOf(script) {
  const body = script
    .replace(/^[ \t]*import\s[\s\S]*?(['"])[^'"\n]+\1[ \t]*;?/gm, '')
    .replace('export default', 'return ')
  try {
    void new Function(body)
    return null
  } catch (error) {
    return error
  }
}

export function extractStandardVueComponent(script) {
  const names = importedVueNames(script)
  const objectText = defaultExportObjectText(script)
  if (!names.length || !objectText) return extractSetupOptions(script)
  try {
    const locals = new Set(names.map(([, local]) => local))
    const bindings = names.map(([imported, local]) => (imported === local ? local : `${imported}: ${local}`))
    const bridge = BRIDGE_NAMES.filter((name) => !locals.has(name))
    const body = [
      `const { ${bindings.join(', ')} } = __sandbox;`,
      bridge.length ? `const { ${bridge.join(', ')} } = __sandbox;` : '',
      `return (\n${objectText}\n);`
    ].join('\n')
    const options = new Function('__sandbox', body)(createSandbox())
    if (options === null || typeof options !== 'object') throw new Error('默认导出不是对象')
    return guardSetup(options)
  } catch (error) {
    console.warn(`${TAG} 标准组件解析失败，使用备用读取:`, error.message)
    return failedScript(extractSetupOptions(script), error)
  }
}

// The page's designer API lends its Vue functions when it is there.
const orvaneVue = () => {
  const orvane = pageGlobal('Orvane')
  const pick = (name) => orvane?.[name] ?? Vue[name]
  return { ref: pick('ref'), watch: pick('watch'), onMounted: pick('onMounted'), onUnmounted: pick('onUnmounted') }
}

export function stockSetup(props) {
  const { ref, watch, onMounted, onUnmounted } = orvaneVue()
  try {
    const componentRef = ref(null)
    const content = ref(props.datas?.text || '我的自定义组件')
    watch(() => props.datas, (datas) => {
      if (datas?.text !== undefined) content.value = datas.text
    }, { deep: true, immediate: true })
    onMounted(() => console.log(`${TAG} 组件已挂载`))
    onUnmounted(() => console.log(`${TAG} 组件已卸载`))
    const handleClick = (event) => {
      const bridge = pageGlobal('componentBridgeService')
      const types = pageGlobal('EVENT_TYPES')
      if (bridge && types) bridge.sendMessage(types.CLICK, props.datas, { x: event?.clientX, y: event?.clientY })
    }
    return { content, componentRef, handleClick }
  } catch (error) {
    return { content: Vue.ref('组件setup执行失败: ' + error.message) }
  }
}

const STOCK_PROPS = { datas: { type: Object, default: () => ({}) } }

// A setup function whose body returns an object literal.
function hasSetupFunction(script) {
  for (const found of script.matchAll(/setup\s*\([^)]*\)\s*\{/g)) {
    const open = found.index + found[0].length - 1
    const close = matchingBrace(script, open)
    if (close > 0 && /return\s*\{/.test(script.slice(open, close))) return true
  }
  return false
}

// The last resort keeps at most the component's name and gives it the stock setup.
export function extractSetupOptions(script) {
  if (hasSetupFunction(script)) return { setup: stockSetup, props: STOCK_PROPS }
  const objectText = defaultExportObjectText(script)
  if (!objectText) return {}
  try {
    const { ref, reactive, computed, onMounted, onUnmounted, nextTick, watch } = Vue
    const Orvane = pageGlobal('Orvane') ?? { ref, reactive, computed, onMounted, onUnmounted, nextTick, watch }
    const options = evaluateExpression(objectText, { ...createSandbox(), Orvane })
    if (options !== null && typeof options === 'object') return options
  } catch (error) {
    console.warn(`${TAG} 默认导出无法求值:`, error.message)
  }
  try {
    const name = /name\s*:\s*(['"`])(.*?)\1/.exec(objectText)?.[2]
    const options = {}
    if (name) options.name = name
    if (/props\s*:/.test(objectText)) options.props = { datas: { type: Object, required: true } }
    if (/setup\s*\(/.test(objectText)) options.setup = stockSetup
    return options
  } catch {
    return {}
  }
}

export function extractComponentOptions(script) {
  try {
    const text = String(script ?? '').trim()
    if (!text) return {}
    const syntaxError = syntaxErrorOf(text)
    if (syntaxError) {
      console.warn(`${TAG} 脚本求值失败，使用备用读取:`, syntaxError.message)
      return failedScript(extractSetupOptions(text), syntaxError)
    }
    if (/\bimport\b/.test(text) && /from\s*(['"])vue\1/.test(text)) return extractStandardVueComponent(text)
    if (/setup\s?\(/.test(text)) return extractSetupOptions(text)
    try {
      const result = runInSandbox(text.replace('export default', 'return '))
      return result !== null && typeof result === 'object' ? guardSetup(result) : {}
    } catch (error) {
      console.warn(`${TAG} 脚本求值失败，使用备用读取:`, error.message)
      return failedScript(extractSetupOptions(text), error)
    }
  } catch (error) {
    console.error(`${TAG} 提取组件选项失败:`, error)
    throw new Error('提取组件选项失败: ' + error.message, { cause: error })
  }
}
