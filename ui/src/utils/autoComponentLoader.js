// Builds the component library: the configurations of the library folders
// (compiled into the main module) and the user-made components of the local
// database, and registers every library run-time part and editor as a lazily
// loaded component named after its folder.
import { defineAsyncComponent } from 'vue'
import componentManager from '@/services/registry/ComponentManagerService'
import DynamicComponentLoader from '@/services/registry/DynamicComponentLoader'
import componentDatabaseService from '@/services/registry/componentDatabaseService'
import { evaluateConfigText } from './evaluateSource'
import { libraryTagsOf, libraryTagClaimedBy, libraryTagTakenMessage } from './libraryTags.js'

const TAG = '[AutoComponentLoader]'

export const COMPONENT_CATEGORIES = ['basic', 'business', 'custom', 'service']

const CATEGORY_TITLES = { basic: '基础组件', business: '业务组件', custom: '自定义组件', service: '服务组件' }

const DEFAULT_LIBRARY_ICON = 'icon-zidingyimokuai'
const DEFAULT_CUSTOM_ICON = '/assets/basic/default.svg'

const byPath = (table) => Object.fromEntries(Object.entries(table).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))

// The loading service is part of the main module: its loader resolves at once.
const eagerAsLoaders = (table) =>
  Object.fromEntries(Object.entries(table).map(([path, module]) => [path, () => Promise.resolve(module)]))

const LIBRARY_CONFIGS = byPath(import.meta.glob('../components/library/*/*/config.js', { eager: true }))
const LIBRARY_RUNTIME_PARTS = byPath({
  ...import.meta.glob(['../components/library/*/*/index.vue', '!../components/library/service/loading/index.vue']),
  ...eagerAsLoaders(import.meta.glob('../components/library/service/loading/index.vue', { eager: true }))
})
const LIBRARY_EDITORS = byPath(import.meta.glob('../components/library/*/*/editor.vue'))
const OPTIONAL_MODULES = import.meta.glob('../components/library/*/*/preview.js')

export function getCategoryTitle(key) {
  return Object.hasOwn(CATEGORY_TITLES, key) ? CATEGORY_TITLES[key] : key
}

// The folder is the second-to-last segment of a library path.
const folderOf = (path) => path.split('/').at(-2)

export { evaluateConfigText }

export class AutoComponentLoader {
  constructor({
    configs = LIBRARY_CONFIGS,
    runtimeParts = LIBRARY_RUNTIME_PARTS,
    editors = LIBRARY_EDITORS,
    optionalModules = OPTIONAL_MODULES,
    database = componentDatabaseService,
    compiler = DynamicComponentLoader,
    manager = componentManager
  } = {}) {
    this.configs = configs
    this.libraryTags = libraryTagsOf(configs)
    this.runtimeParts = runtimeParts
    this.editors = editors
    this.optionalModules = optionalModules
    this.database = database
    this.compiler = compiler
    this.manager = manager
    this.componentMap = new Map()
    this.componentCategories = []
    this.componentPaths = {}
    this.componentAliases = {}
    this.initialized = false
  }

  _result() {
    return {
      componentMap: this.componentMap,
      componentCategories: this.componentCategories,
      componentPaths: this.componentPaths,
      componentAliases: this.componentAliases
    }
  }

  async initialize() {
    if (!this.initialized) {
      console.log(`${TAG} 初始化自动组件加载器`)
      this.initializeCategories()
      await this.scanComponentConfigs()
      console.log(`${TAG} 组件扫描完成，找到`, this.componentMap.size, '个组件')
      console.log(`${TAG} 别名映射：`, Object.keys(this.componentAliases).length, '个映射')
      this.initialized = true
    }
    return this._result()
  }

  initializeCategories() {
    this.componentCategories = COMPONENT_CATEGORIES.map((key) => ({ title: getCategoryTitle(key), key, components: [] }))
  }

  getCategoryTitle(key) {
    return getCategoryTitle(key)
  }

  _category(key) {
    return this.componentCategories.find((category) => category.key === key)
  }

  async scanComponentConfigs() {
    for (const key of COMPONENT_CATEGORIES) this.scanCategoryComponents(key)
    await this.scanDatabaseCustomComponents()
  }

  scanCategoryComponents(categoryKey) {
    const category = this._category(categoryKey)
    for (const [path, module] of Object.entries(this.configs)) {
      if (!path.includes(`/${categoryKey}/`)) continue
      const config = module.default
      const folder = folderOf(path)
      const location = `${categoryKey}/${folder}`
      this.componentMap.set(folder, config)
      this.componentPaths[config.component] = location
      this.componentPaths[folder] = location
      category?.components.push({
        text: config.text,
        type: config.type || folder,
        icon: config.icon || DEFAULT_LIBRARY_ICON,
        vanIcon: config.vanIcon,
        name: folder
      })
      console.log(`${TAG} 加载组件配置: ${folder} (${categoryKey})`)
      if (config.isServiceComponent) console.log(`${TAG} 发现服务型组件: ${folder}`)
    }
  }

  async scanDatabaseCustomComponents() {
    try {
      const records = (await this.database.getAllComponents()) || []
      if (records.length === 0) {
        console.log(`${TAG} 数据库中没有自定义组件`)
        return
      }
      console.log(`${TAG} 从数据库加载 ${records.length} 个自定义组件`)
      for (const record of records) this._enterRecord(record)
    } catch (error) {
      console.error(`${TAG} 加载数据库自定义组件失败:`, error)
    }
  }

  _enterRecord(record) {
    try {
      let config
      try {
        config = evaluateConfigText(record.config_js)
      } catch (error) {
        console.error(`${TAG} 解析组件配置失败 ${record.name}:`, error)
        return
      }
      if (!config || !config.component) {
        console.warn(`${TAG} 组件配置无效: ${record.name}`)
        return
      }
      const taken = libraryTagClaimedBy(config, this.libraryTags)
      if (taken) {
        console.warn(`${TAG} 跳过自定义组件 ${record.name}: ${libraryTagTakenMessage(taken)}`)
        return
      }
      const name = config.component.startsWith('ov-') ? config.component.slice(3) : config.component
      this.componentMap.set(name, { ...config, _isDatabaseComponent: true, _databaseId: record.id })
      this.componentPaths[config.component] = `custom/${name}`
      this._category('custom').components.push({
        text: config.text || record.name,
        type: config.type || name,
        icon: record.icon_data || config.icon || DEFAULT_CUSTOM_ICON,
        vanIcon: config.vanIcon,
        name
      })
      console.log(`${TAG} 加载自定义组件: ${name} (id: ${record.id})`)
      if (config.isServiceComponent) console.log(`${TAG} 发现自定义服务型组件: ${name}`)
    } catch (error) {
      console.error(`${TAG} 处理自定义组件失败 ${record?.name}:`, error)
    }
  }

  generateAliasesForComponent(name) {
    const tag = `ov-${name}`
    for (const alias of [name, `el-${name}`, tag, `${name}-component`]) this.componentAliases[alias] = tag
  }

  normalizeComponentType(type) {
    if (!type) return 'div'
    if (Object.hasOwn(this.componentAliases, type)) return this.componentAliases[type]
    if (type.startsWith('ov-') && Object.hasOwn(this.componentPaths, type.slice(3))) return type.slice(3)
    return type
  }

  resolveComponentPath(type) {
    const normalized = this.normalizeComponentType(type)
    if (Object.hasOwn(this.componentPaths, normalized)) return this.componentPaths[normalized]
    if (normalized.includes('/')) return normalized
    console.warn(`${TAG} 无法解析组件路径: ${type} (标准类型: ${normalized})`)
    return null
  }

  async _loadOptionalModule(type, file, failureLine) {
    try {
      if (!this.initialized) await this.initialize()
      const path = this.resolveComponentPath(type)
      const load = path && this.optionalModules[`../components/library/${path}/${file}`]
      if (!load) throw new Error(`${path}/${file}`)
      const module = await load()
      return module.default ?? module
    } catch {
      console.warn(`${failureLine}: ${type}`)
      return null
    }
  }

  loadComponentPreview(type) {
    return this._loadOptionalModule(type, 'preview.js', `${TAG} 无法加载组件预览处理模块`)
  }

  // Configurations are compiled into the main module, never served as files.
  loadComponentConfig(type) {
    return this._loadOptionalModule(type, 'config.js', `${TAG} 无法加载组件配置模块`)
  }

  async supportsPreview(type) {
    return (await this.loadComponentPreview(type)) !== null
  }

  async refreshComponentMapping() {
    try {
      this.initialized = false
      this.componentMap.clear()
      this.componentPaths = {}
      this.componentAliases = {}
      await this.initialize()
      return true
    } catch (error) {
      console.error(`${TAG} 刷新组件映射失败:`, error)
      return false
    }
  }

  registerComponents(app) {
    if (!app) {
      console.error(`${TAG} 无法注册组件，应用实例为空`)
      return
    }
    for (const [path, loader] of Object.entries(this.runtimeParts)) {
      const name = `ov-${folderOf(path)}`
      if (app.component(name)) continue
      const part = defineAsyncComponent(() => loader().then((module) => {
        this.manager.partLoaded(name, module.default ?? module)
        return module
      }))
      app.component(name, part)
      this.manager.registerComponent(name, part)
      console.log(`${TAG} 注册组件: ${name}`)
    }
    for (const [path, loader] of Object.entries(this.editors)) {
      const name = `${folderOf(path)}style`
      if (app.component(name)) continue
      app.component(name, defineAsyncComponent(loader))
      console.log(`${TAG} 注册编辑器: ${name}`)
    }
    this.registerDatabaseComponents(app)
  }

  async registerDatabaseComponents(app) {
    try {
      const records = (await this.database.getAllComponents()) || []
      if (records.length === 0) {
        console.log(`${TAG} 数据库中没有自定义组件需要注册`)
        return
      }
      console.log(`${TAG} 注册 ${records.length} 个数据库自定义组件`)
      await Promise.all(
        records.map(async (record) => {
          try {
            await this.compiler.loadComponent(app, record.id)
            console.log(`${TAG} 已注册数据库组件: ${record.name} (id: ${record.id})`)
          } catch (error) {
            console.error(`${TAG} 注册数据库组件失败 ${record.name}:`, error)
          }
        })
      )
    } catch (error) {
      console.error(`${TAG} 注册数据库组件失败:`, error)
    }
  }

  getServiceComponents() {
    return []
  }

  isServiceComponent(type) {
    const name = String(type ?? '').replace('ov-', '')
    return this.componentMap.get(name)?.isServiceComponent === true
  }
}

export const autoComponentLoader = new AutoComponentLoader()

export let componentMap = new Map()
export let componentCategories = []

export async function initializeComponentLibrary() {
  try {
    console.log('[ComponentLibrary] 开始初始化组件库...')
    const result = await autoComponentLoader.initialize()
    componentMap = result.componentMap
    componentCategories = result.componentCategories
    componentManager.updateComponentMappings(result)
    console.log('[ComponentLibrary] 组件库初始化完成')
    console.log('[ComponentLibrary] 组件总数:', componentMap.size)
    console.log(
      '[ComponentLibrary] 组件类别:',
      componentCategories.map((category) => `${category.title}(${category.components.length})`).join(', ')
    )
    return { componentMap, componentCategories }
  } catch (error) {
    console.error('[ComponentLibrary] 初始化组件库失败:', error)
    throw error
  }
}

export function registerComponents(app) {
  if (!app) {
    console.error('[ComponentLibrary] 无法注册组件，应用实例为空')
    return
  }
  autoComponentLoader.registerComponents(app)
}

export default autoComponentLoader
