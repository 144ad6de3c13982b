// Components under development live as plain files in a development folder.
// This service keeps the development settings, lists and reads the component
// folders, watches them for changes and writes new ones from the template. It
// reaches the disk only through the native commands of ApiAdapter.
import { ElMessage } from 'element-plus'
import { ApiAdapter } from '@/services/host/apiAdapter.js'
import { appDataDir, homeDir } from '@/services/host/hostServices.js'
import { EXTERNAL_COMPONENT_TEMPLATE } from '@/config/externalComponentTemplate.js'
import { parseComponentConfig } from '@/utils/componentConfigText.js'
import { startSkippingInterval } from '@/utils/skippingInterval.js'
import { iconCandidates, iconDataFrom, isSvgPath } from '@/services/custom/externalComponentIcon.js'

const TAG = '[ExternalDevService]'
const STORAGE_KEY = 'orvane_dev_config'
export const DEFAULT_DEV_DIRECTORY = './external-components'
export const POLL_INTERVAL = 2000
export const COMPONENT_FILES = ['config.js', 'index.vue', 'editor.vue', 'readme.md']

export const LOADED_EVENT = 'external-component-loaded'
// Sent when a component's files differ from its previous load, with
// {componentId, changedFiles, record}.
export const CHANGED_EVENT = 'external-component-changed'

const DEFAULT_SETTINGS = Object.freeze({ devDirectory: '', fileWatchEnabled: false, wsPort: 3001 })

export const isComponentFolderName = (name) =>
  typeof name === 'string' && name.startsWith('ov-') && !name.includes('.') && !name.includes('/') && !name.includes('\\')

const causeOf = (error) => error?.message ?? String(error)

// The host's words when a file of a component folder really lies elsewhere (a link out of it).
const OUTSIDE_FOLDER = '文件的实际位置在所给文件夹之外'

function freshUniqueId() {
  const bytes = crypto.getRandomValues(new Uint8Array(16))
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
}

// Every component written from the template gets an identifier of its own.
const withFreshUniqueId = (text) =>
  text.replace(/(unique_id\s*:\s*)(['"`])[^'"`]*\2/, (_match, key, quote) => `${key}${quote}${freshUniqueId()}${quote}`)

function announce(name, detail) {
  if (typeof document !== 'undefined') document.dispatchEvent(new CustomEvent(name, { detail }))
}

export class ExternalDevService {
  constructor() {
    this.config = { ...DEFAULT_SETTINGS }
    this.watching = false
    this.stopPolling = null
    this.dataFolder = null
    // The texts of every component's last load, to tell what changed.
    this.lastSeen = new Map()
    // Files refused for lying outside their folder, each told to the user once.
    this.refusedFiles = new Set()
  }

  getConfig() {
    const stored = localStorage.getItem(STORAGE_KEY)
    if (stored) Object.assign(this.config, JSON.parse(stored))
    return { ...this.config }
  }

  updateConfig(partial) {
    Object.assign(this.config, partial)
    localStorage.setItem(STORAGE_KEY, JSON.stringify(this.config))
  }

  // A relative folder belongs under the user's data folder, never under the
  // folder the program happened to be started from; "~" is the home folder.
  async resolvePath(path) {
    const text = String(path ?? '').trim().replace(/(.)\/+$/, '$1')
    if (text.startsWith('/')) return text
    if (text === '~' || text.startsWith('~/')) return `${await homeDir()}${text.slice(1)}`
    this.dataFolder ??= await appDataDir()
    const relative = text.replace(/^(\.\/)+/, '')
    return relative && relative !== '.' ? `${this.dataFolder}/${relative}` : this.dataFolder
  }

  async devFolder() {
    if (!this.config.devDirectory) throw new Error('未设置组件开发目录')
    return this.resolvePath(this.config.devDirectory)
  }

  async validateDevDirectory(path) {
    try {
      if (!String(path ?? '').trim()) throw new Error('目录路径为空')
      const folder = await this.resolvePath(path)
      if (!(await ApiAdapter.checkFileExists(folder))) throw new Error(`目录不存在: ${folder}`)
      await ApiAdapter.readDirectory(folder)
      return { valid: true, message: '目录验证通过' }
    } catch (error) {
      return { valid: false, message: '目录验证失败: ' + causeOf(error) }
    }
  }

  startFileWatching() {
    if (this.watching) {
      console.log(`${TAG} 文件监听已在运行`)
      return
    }
    if (!this.config.devDirectory) throw new Error('未设置组件开发目录')
    this.stopPolling = startSkippingInterval(() => this.pollOnce(), POLL_INTERVAL)
    this.watching = true
    ElMessage.success('文件监听已启动')
  }

  stopFileWatching() {
    try {
      this.stopPolling?.()
      this.stopPolling = null
      this.watching = false
      console.log(`${TAG} 文件监听已停止`)
    } catch (error) {
      console.error(`${TAG} 停止文件监听失败:`, error)
    }
  }

  async pollOnce() {
    for (const name of await this.scanComponents()) {
      if (!this.watching) return
      try {
        await this.loadExternalComponent(name)
      } catch (error) {
        console.error(`${TAG} 加载组件失败: ${name}`, error)
      }
    }
  }

  // Watches one component: `onChange` ({componentId, changedFiles, record})
  // runs only when one of its files changed. Answers the function that stops.
  watchComponent(name, onChange, interval = POLL_INTERVAL) {
    const listener = (event) => {
      if (event.detail?.componentId === name) onChange(event.detail)
    }
    document.addEventListener(CHANGED_EVENT, listener)
    const stop = startSkippingInterval(() => this.loadExternalComponent(name), interval)
    return () => {
      stop()
      document.removeEventListener(CHANGED_EVENT, listener)
    }
  }

  getComponentTemplates() {
    return [EXTERNAL_COMPONENT_TEMPLATE]
  }

  async componentExists(name) {
    return ApiAdapter.checkFileExists(`${await this.devFolder()}/${name}`)
  }

  // Writes the template's files into a new folder. An existing folder is
  // refused unless `overwrite` says the user agreed. Resolves with the files
  // written and those that failed ({file, message}).
  async createComponent(name, template, { overwrite = false } = {}) {
    if (!isComponentFolderName(name)) throw new Error('创建组件失败: 组件文件夹名称必须以 ov- 开头且不含 "."')
    const folder = `${await this.devFolder()}/${name}`
    if (!overwrite && (await ApiAdapter.checkFileExists(folder))) throw new Error(`创建组件失败: 组件目录已存在: ${name}`)
    try {
      await ApiAdapter.createDirectory(folder)
    } catch (error) {
      throw new Error('创建组件失败: ' + causeOf(error), { cause: error })
    }
    const written = []
    const failed = []
    for (const [file, text] of Object.entries(template?.files ?? {})) {
      if (!text) {
        console.warn(`${TAG} 模板文件为空，已跳过: ${file}`)
        continue
      }
      try {
        await ApiAdapter.writeTextFile(`${folder}/${file}`, file === 'config.js' ? withFreshUniqueId(text) : text)
        written.push(file)
      } catch (error) {
        console.error(`${TAG} 写入文件失败: ${file}`, error)
        failed.push({ file, message: causeOf(error) })
      }
    }
    return { folder, written, failed }
  }

  async openFileManager(path) {
    try {
      await ApiAdapter.openDirectoryInExplorer(await this.resolvePath(path))
      ElMessage.success('文件管理器已打开')
      return true
    } catch (error) {
      ElMessage.error('打开文件管理器失败: ' + causeOf(error))
      return false
    }
  }

  async scanComponents() {
    try {
      this.getConfig()
      if (!this.config.devDirectory) {
        this.updateConfig({ devDirectory: DEFAULT_DEV_DIRECTORY })
        console.log(`${TAG} 未设置开发目录，使用默认目录: ${DEFAULT_DEV_DIRECTORY}`)
      }
      const names = await ApiAdapter.readDirectory(await this.devFolder())
      return names.filter(isComponentFolderName)
    } catch (error) {
      console.error(`${TAG} 扫描组件失败:`, error)
      return []
    }
  }

  async loadExternalComponent(name) {
    if (!isComponentFolderName(name)) throw new Error(`不是组件文件夹: ${name}`)
    const folder = `${await this.devFolder()}/${name}`
    const texts = {}
    for (const file of COMPONENT_FILES) texts[file] = await this.readComponentFile(folder, `${folder}/${file}`)
    const config = parseComponentConfig(texts['config.js'])
    const iconData = await this.readIconFile(folder, config)
    const record = {
      id: name,
      name: config.text || name,
      type: config.type || name,
      category: 'external',
      config,
      indexVue: texts['index.vue'],
      editorVue: texts['editor.vue'],
      readmeMd: texts['readme.md'],
      iconData: iconData ?? null,
      isExternal: true
    }
    this.noteChanges(name, { ...texts, icon: iconData ?? '' }, record)
    announce(LOADED_EVENT, record)
    return record
  }

  noteChanges(name, texts, record) {
    const before = this.lastSeen.get(name)
    this.lastSeen.set(name, texts)
    if (!before) return
    const changedFiles = Object.keys(texts).filter((file) => texts[file] !== before[file])
    if (changedFiles.length) announce(CHANGED_EVENT, { componentId: name, changedFiles, record })
  }

  // Reads a file of a component folder through `read(path, folder)`. The
  // host refuses, unread, a file whose real path lies outside the folder: it
  // answers null then, and the user hears once which file it was.
  async readInsideFolder(folder, path, read) {
    try {
      const content = await read(path, folder)
      this.refusedFiles.delete(path)
      return content
    } catch (error) {
      if (!causeOf(error).includes(OUTSIDE_FOLDER)) throw error
      console.warn(`${TAG} 组件目录以外的文件已拒绝: ${path}`)
      if (!this.refusedFiles.has(path)) ElMessage.error(`组件文件 ${path} 的实际位置不在组件目录内，已拒绝读取`)
      this.refusedFiles.add(path)
      return null
    }
  }

  async readComponentFile(folder, path) {
    try {
      const reply = await this.readInsideFolder(folder, path, (file, within) => ApiAdapter.readProjectFile(file, within))
      return reply?.content ?? ''
    } catch (error) {
      console.error(`${TAG} 读取文件失败: ${path}`, error)
      return ''
    }
  }

  async readIconFile(folder, config) {
    const icon = config?.icon
    if (typeof icon === 'string' && icon && !icon.startsWith('./') && !icon.startsWith('../')) return icon
    for (const candidate of iconCandidates(folder, icon)) {
      if (candidate.refused) {
        console.warn(`${TAG} 图标路径已拒绝: ${candidate.path} (${candidate.refused})`)
        continue
      }
      try {
        const content = await this.readInsideFolder(folder, candidate.path, async (file, within) =>
          isSvgPath(file) ? (await ApiAdapter.readProjectFile(file, within))?.content : ApiAdapter.readBinaryFile(file, within))
        const data = iconDataFrom(candidate.path, content)
        if (data) return data
      } catch {
        console.log(`${TAG} 图标文件不存在: ${candidate.path}`)
      }
    }
    console.log(`${TAG} 未找到图标文件，将使用默认图标`)
    return null
  }

  parseComponentConfig(text) {
    return parseComponentConfig(text)
  }
}

export const externalDevService = new ExternalDevService()
export default externalDevService
