// The one place where node types are resolved: what to render for a type and
// which configuration it has. An unregistered type renders as a plain div.
import { markRaw } from 'vue'
import { elementPlusComponents } from '@/config/propertySchema'

const TAG = '[ComponentManager]'

export const htmlElements = { div: 'div', span: 'span', p: 'p', h1: 'h1', h2: 'h2', h3: 'h3' }

const isHtmlName = (name) => Object.hasOwn(htmlElements, name)
const hold = (component) => (typeof component === 'object' && component !== null ? markRaw(component) : component)

// Optional per-type modules (config.js, preview.js, export.js) beside a
// component; the library ships none, so every lookup finds nothing today.
const componentModules = import.meta.glob('../components/library/*/*/{preview,export}.js')

export class ComponentManagerService {
  constructor() {
    this.componentInstances = new Map()
    for (const [name, component] of Object.entries(elementPlusComponents)) this.componentInstances.set(name, hold(component))
    for (const name of Object.keys(htmlElements)) this.componentInstances.set(name, name)
    this.componentMap = new Map()
    this.loadedParts = new Map()
    this.componentAliases = {}
    this.componentPaths = {}
  }

  initializeComponents(globalComponents) {
    if (!globalComponents) return
    const entries = Object.entries(globalComponents)
    console.log(`${TAG} 开始注册组件，收到 ${entries.length} 个候选组件`)
    const heldBefore = new Set(this.componentInstances.keys())
    let registered = 0
    let skipped = 0
    for (const [name, component] of entries) {
      const wanted = name.startsWith('ov-') || name.startsWith('El') || name.startsWith('el-') || name.includes('Editor') || isHtmlName(name)
      if (heldBefore.has(name) || !wanted) {
        skipped++
        continue
      }
      this.registerComponent(name, component)
      registered++
    }
    console.log(`${TAG} 初始化完成: 新注册 ${registered} 个组件，跳过 ${skipped} 个组件，总计 ${this.componentInstances.size} 个组件`)
  }

  updateComponentMappings({ componentMap, componentAliases, componentPaths } = {}) {
    if (componentMap) this.componentMap = componentMap
    this.componentAliases = { ...(componentAliases || {}) }
    this.componentPaths = { ...(componentPaths || {}) }
  }

  registerComponent(name, component) {
    if (!name || !component) return
    const key = this.normalizeComponentType(name)
    const held = hold(component)
    this.componentInstances.set(key, held)
    if (key !== name) this.componentInstances.set(name, held)
    if (key.startsWith('ov-')) {
      const bare = key.slice(3)
      if (!this.componentInstances.has(bare)) this.componentInstances.set(bare, held)
    }
  }

  // A part whose code is loaded on first use, once it has come: nodes drawn from
  // then on take it as itself, without a loader's wrapper component around each.
  partLoaded(name, component) {
    this.loadedParts.set(name, hold(component))
  }

  loadedPart(name) {
    return this.loadedParts.get(name) ?? null
  }

  _alias(type) {
    return Object.hasOwn(this.componentAliases, type) ? this.componentAliases[type] : undefined
  }

  normalizeComponentType(type) {
    if (!type) return 'div'
    const alias = this._alias(type)
    if (alias) return alias
    if (type.startsWith('ov-')) return type
    return this._alias(`ov-${type}`) ?? type
  }

  getComponentPath(type) {
    const alias = this._alias(type)
    const key = alias ?? type
    return Object.hasOwn(this.componentPaths, key) ? this.componentPaths[key] : null
  }

  getComponentInstance(type) {
    console.log(`${TAG} 查找组件: ${type}`)
    if (isHtmlName(type)) {
      console.log(`${TAG} 返回HTML元素: ${type}`)
      return type
    }
    if (this.componentInstances.has(type)) {
      console.log(`${TAG} 找到直接匹配的组件: ${type}`)
      return this.componentInstances.get(type)
    }
    console.log(`${TAG} 未找到直接匹配的组件 ${type}，已注册组件列表部分内容:`, [...this.componentInstances.keys()].slice(0, 10))
    const normalized = this.normalizeComponentType(type)
    console.log(`${TAG} 标准化组件类型: ${type} -> ${normalized}`)
    if (normalized !== type && this.componentInstances.has(normalized)) {
      console.log(`${TAG} 通过标准化类型找到组件: ${normalized}`)
      return this.componentInstances.get(normalized)
    }
    if (normalized.startsWith('ov-') && this.componentInstances.has(normalized.slice(3))) {
      console.log(`${TAG} 通过去除前缀找到组件: ${normalized.slice(3)}`)
      return this.componentInstances.get(normalized.slice(3))
    }
    if (Object.hasOwn(elementPlusComponents, type)) {
      console.log(`${TAG} 返回Element Plus组件: ${type}`)
      return elementPlusComponents[type]
    }
    console.warn(`${TAG} 未找到组件: ${type}，返回默认div`)
    return 'div'
  }

  getComponentConfig(type) {
    const normalized = this.normalizeComponentType(type)
    if (this.componentMap.has(normalized)) return this.componentMap.get(normalized)
    const bare = normalized.startsWith('ov-') ? normalized.slice(3) : normalized
    return this.componentMap.get(bare) ?? null
  }

  async loadComponentModule(type, kind) {
    const path = this.getComponentPath(type)
    if (!path) {
      console.warn(`${TAG} 无法找到组件路径: ${type}`)
      return null
    }
    // A type ships a preview or export module only when it needs one; none is the usual case.
    const load = componentModules[`../components/library/${path}/${kind}.js`]
    if (!load) return null
    try {
      const module = await load()
      return module.default ?? module
    } catch (error) {
      console.warn(`${TAG} 加载组件模块失败 (${type}/${kind}):`, error)
      return null
    }
  }

  loadConfig(type) {
    return this.loadComponentModule(type, 'config')
  }

  loadPreviewHandler(type) {
    return this.loadComponentModule(type, 'preview')
  }

  loadExportHandler(type) {
    return this.loadComponentModule(type, 'export')
  }

  debugListRegisteredComponents() {
    const names = [...this.componentInstances.keys()]
    const ov = names.filter((name) => name.startsWith('ov-'))
    const el = names.filter((name) => name.startsWith('el-'))
    const other = names.filter((name) => !name.startsWith('ov-') && !name.startsWith('el-'))
    console.log(`${TAG} 已注册组件列表:`)
    console.log('组件总数:', names.length)
    console.log('部分组件列表:', names.slice(0, 20))
    console.log('OV组件:', ov.length, ov)
    console.log('Element Plus组件:', el.length, el)
    console.log('其他组件:', other.length, other.slice(0, 20))
  }
}

export const componentManager = new ComponentManagerService()
export default componentManager
