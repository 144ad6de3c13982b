// Gathers what an export needs to know of the component types a design uses:
// the source text each shipped component is copied from.
import memoizeOne from 'memoize-one'
import componentDatabaseService from '../registry/componentDatabaseService.js'
import { loadLibraryComponentSources } from './carriedSources.js'
import { collectUsedComponentTypes } from './pageGenerator.js'
import { bracketsBalanced, scanCode } from '@/utils/codeScanner.js'

const TAG = '[VueProjectComponentProcessor]'

// "/src/components/library/basic/title-bar/index.vue" -> "ov-title-bar"
export function libraryTypeOfPath(path) {
  const match = /\/components\/library\/[^/]+\/([^/]+)\/index\.vue$/.exec(path)
  return match ? `ov-${match[1]}` : null
}

// {"ov-button": text, ...} of the library's sources, by path.
function libraryByType(sources) {
  const library = new Map()
  for (const [path, text] of Object.entries(sources)) {
    const type = libraryTypeOfPath(path)
    if (type) library.set(type, text)
  }
  return library
}

const unquote = (literal) => literal.slice(1, -1).replace(/\\(.)/g, '$1')

// Reads the `component` tag out of a configuration text without running it.
// Throws when the text is no object literal (behind an optional
// `export default`); answers null when the object names no tag.
export function readConfigComponentTag(configText) {
  if (typeof configText !== 'string') throw new TypeError('配置不是文本')
  const body = configText.replace(/^\s*export\s+default\s+/, '')
  const { segments, complete } = scanCode(body)
  const firstCode = segments.find((segment) => segment.kind !== 'comment' && segment.text.trim())
  if (!complete || !bracketsBalanced(body) || !firstCode?.text.trimStart().startsWith('{')) {
    throw new SyntaxError('配置不是对象字面量')
  }
  const parts = segments.filter((segment) => segment.kind !== 'comment')
  const isString = (index) => parts[index]?.kind === 'string'
  for (let i = 0; i < parts.length; i++) {
    const { kind, text } = parts[i]
    if (kind === 'code' && /(?:^|[{,\s])component\s*:\s*$/.test(text) && isString(i + 1)) return unquote(parts[i + 1].text)
    if (kind === 'string' && unquote(text) === 'component' && /^\s*:\s*$/.test(parts[i + 1]?.text ?? '') && isString(i + 2)) {
      return unquote(parts[i + 2].text)
    }
  }
  return null
}

export class VueProjectComponentProcessor {
  constructor({ database = componentDatabaseService, loadLibrarySources = loadLibraryComponentSources } = {}) {
    this.database = database
    this.loadLibrarySources = loadLibrarySources
    // the loaded sources stay the same while the program runs: they are
    // sorted by type once, not for every export
    this.libraryByType = memoizeOne(libraryByType)
    this.usedComponentTypes = []
  }

  collectUsedComponentTypes(components, options = {}) {
    console.log(`${TAG} 收集使用的组件类型 (服务组件: ${options.includeServiceComponents ?? 'auto'})`)
    this.usedComponentTypes = collectUsedComponentTypes(components)
    return this.usedComponentTypes
  }

  async _databaseTemplates() {
    let records
    try {
      records = (await this.database.getAllComponents()) || []
    } catch (error) {
      console.warn(`${TAG} 获取数据库组件失败:`, error)
      return new Map()
    }
    const templates = new Map()
    for (const record of records) {
      let tag
      try {
        tag = readConfigComponentTag(record.config_js)
      } catch (error) {
        console.error(`${TAG} 解析组件配置失败 ${record.name}:`, error)
        continue
      }
      if (tag) templates.set(tag, record.index_vue)
    }
    return templates
  }

  async getComponentTemplates(componentTypes) {
    if (!componentTypes?.length) return { templates: {}, dependencies: [] }
    try {
      const library = this.libraryByType(await this.loadLibrarySources())
      const database = await this._databaseTemplates()
      const templates = {}
      for (const type of componentTypes) {
        const text = library.get(type) ?? database.get(type)
        if (typeof text === 'string') templates[type] = text
        else console.warn(`${TAG} 未找到组件模板: ${type}`)
      }
      return { templates, dependencies: [] }
    } catch (error) {
      console.error(`${TAG} 获取组件模板失败:`, error)
      throw new Error(`获取组件模板失败: ${error.message}`, { cause: error })
    }
  }
}

export const vueProjectComponentProcessor = new VueProjectComponentProcessor()

export default vueProjectComponentProcessor
