// Fills the project folder of an export: the folder skeleton, the shipped
// component sources with their index and the utils they import, the bridge
// run-time, the composables, the static assets, the root files and the
// optional server skeleton. Every write goes through two archive operations,
// folder(path) and file(path, content); live debug mode hands in a substitute
// that writes to disk.
import memoizeOne from 'memoize-one'
import { autoComponentLoader } from '@/utils/autoComponentLoader.js'
import { bytesOfBase64 } from '@/utils/bytesOfBase64'
import { loadBridgeRuntimeSources, loadComposableSources, loadEditorPictures, loadUtilitySources, SHIPPED_UTILITIES } from './carriedSources.js'
import { formatPageName } from './pageGenerator.js'
import { PROJECT_NAME_MAX_LENGTH, checkProjectName } from '@/utils/projectName'
import { renameOwnComponent, restoreExportImports, replaceGlobalApi, exportedServicePaths } from './componentSourceRewrite.js'
import {
  vueProjectTemplateGenerator,
  toPascalCase,
  listedComponentIndex,
  manifestText,
  serverPackageJson,
  SCANNING_COMPONENT_INDEX,
  ROBOTS_TXT,
  VARIABLES_CSS
} from './vueProjectTemplateGenerator.js'
import { SERVER_DEPENDENCIES, SERVER_SCRIPTS, SERVER_DEV_DEPENDENCIES } from './exportServerTemplates.js'

const TAG = '[VueProjectFileUtils]'

export const PROJECT_FOLDERS = Object.freeze([
  'public',
  'src/assets',
  'src/components',
  'src/components/basic',
  'src/components/business',
  'src/components/custom',
  'src/components/service',
  'src/router',
  'src/services',
  'src/stores',
  'src/views',
  'src/utils'
])

export const SERVER_FOLDERS = Object.freeze(['server', 'server/routes', 'server/controllers', 'server/models'])

export { PROJECT_NAME_MAX_LENGTH, checkProjectName }

// A component's folder inside the project: word characters and hyphens only,
// the shape the scanning index reads names from.
const SAFE_FOLDER = /^[\w-]+$/
const isSafeComponentPath = (path) => typeof path === 'string' && path.split('/').every((part) => SAFE_FOLDER.test(part))

// A packed image keeps the file name the image cache gave it; one that would
// leave the images folder is refused.
const isPlainFileName = (name) => typeof name === 'string' && name !== '' && name !== '.' && name !== '..' && !/[/\\]/.test(name)

function decodeBase64(data) {
  try {
    return bytesOfBase64(data)
  } catch (error) {
    throw new Error(`Base64解码失败: ${error.message}`, { cause: error })
  }
}

// "@/services/x" -> "../services/x" and "@/utils/x" -> "../utils/x", written
// with single quotes, for a composable that now sits in src/composables.
function relativeComposableImports(text) {
  return text.replace(/(['"])@\/(services|utils)\/([^'"\n]*)\1/g, "'../$2/$3'")
}

// [{fileName, text}] as a project ships them; `text` stays null for one the
// program lacks.
const shippedComposables = (composables) =>
  composables.map(({ fileName, text }) => ({
    fileName,
    text: typeof text === 'string' ? relativeComposableImports(exportedServicePaths(text)) : text
  }))

const BRIDGE_FILES = Object.freeze(['ComponentBridgeService.js', 'TransportAdapter.ts'])

// Program sources a project carries unchanged into `folder`; every one named
// must be among them.
function writeCarried(archive, folder, sources, requiredNames, missingText) {
  archive.folder(folder)
  for (const fileName of requiredNames) {
    if (typeof sources[fileName] !== 'string') throw new Error(`${missingText}: ${fileName}`)
  }
  for (const [fileName, text] of Object.entries(sources)) archive.file(`${folder}/${fileName}`, text)
}

// The root and entry files; the project's root folder is also its name.
export function writeConfigFiles(archive, root, generator = vueProjectTemplateGenerator) {
  archive.file(`${root}/package.json`, generator.generatePackageJson(root))
  archive.file(`${root}/vite.config.js`, generator.generateViteConfigJs())
  archive.file(`${root}/index.html`, generator.generateIndexHtml(root))
  archive.file(`${root}/src/main.js`, generator.generateMainJs())
  archive.file(`${root}/src/App.vue`, generator.generateAppVue())
  archive.file(`${root}/src/stores/index.js`, generator.generateStoreJs())
  archive.file(`${root}/README.md`, generator.generateReadme(root))
}

export class VueProjectFileUtils {
  constructor({
    registry = autoComponentLoader,
    loadBridgeSources = loadBridgeRuntimeSources,
    loadComposables = loadComposableSources,
    loadUtilities = loadUtilitySources,
    loadPictures = loadEditorPictures
  } = {}) {
    this.registry = registry
    this.loadBridgeSources = loadBridgeSources
    this.loadComposables = loadComposables
    this.loadUtilities = loadUtilities
    this.loadPictures = loadPictures
    this.rewritten = new Map()
    // the loaded composables stay the same while the program runs: each is
    // rewritten once, not for every export
    this.shippedComposables = memoizeOne(shippedComposables)
  }

  checkProjectName(name) {
    return checkProjectName(name)
  }

  generateProjectStructure(archive, root) {
    for (const folder of PROJECT_FOLDERS) archive.folder(`${root}/${folder}`)
  }

  formatPageName(name, addPageSuffix = false) {
    return formatPageName(name, addPageSuffix)
  }

  getComponentName(type) {
    return toPascalCase(type)
  }

  // The shipped text follows from the source and the name alone, and the
  // library's sources stay the same while the program runs: each is
  // rewritten once, not again for every export.
  processComponentContent(text, componentName) {
    const known = this.rewritten.get(componentName)
    if (known && known.text === text) return known.shipped
    let shipped
    try {
      shipped = replaceGlobalApi(restoreExportImports(renameOwnComponent(exportedServicePaths(text), componentName)))
    } catch (error) {
      console.error('[DEBUG] 处理组件内容失败:', error)
      return text
    }
    this.rewritten.set(componentName, { text, shipped })
    return shipped
  }

  generateAutoScanComponentIndex() {
    return SCANNING_COMPONENT_INDEX
  }

  _isUserMade(folderName) {
    return this.registry?.componentMap?.get?.(folderName)?._isDatabaseComponent === true
  }

  async copyComponentsToProject(archive, root, usedTypes, templates, _dependencies, pathMap, useScanningIndex = false) {
    try {
      const entries = []
      for (const type of usedTypes ?? []) {
        const folderName = type.replace('ov-', '')
        const userMade = this._isUserMade(folderName)
        const path = userMade ? `custom/${folderName}` : pathMap?.[type]
        if (!isSafeComponentPath(path)) {
          console.warn(`${TAG} 找不到组件路径: ${type}`)
          continue
        }
        const text = templates?.[type]
        if (typeof text !== 'string') {
          console.warn(userMade ? `${TAG} 找不到数据库组件内容: ${type}` : `${TAG} 找不到组件内容: ${type}`)
          continue
        }
        const name = this.getComponentName(type)
        archive.folder(`${root}/src/components/${path}`)
        archive.file(`${root}/src/components/${path}/index.vue`, this.processComponentContent(text, name))
        entries.push({ name, path })
      }
      const utilities = await this.loadUtilities()
      writeCarried(archive, `${root}/src/utils`, utilities, SHIPPED_UTILITIES, '缺少组件工具源文件')
      const indexJsContent = useScanningIndex ? SCANNING_COMPONENT_INDEX : listedComponentIndex(entries)
      archive.file(`${root}/src/components/index.js`, indexJsContent)
      return { servicesToAdd: {}, indexJsContent }
    } catch (error) {
      console.error(`${TAG} 复制组件到项目失败:`, error)
      throw error
    }
  }

  async addBridgeServiceToProject(archive, root) {
    try {
      writeCarried(archive, `${root}/src/services`, await this.loadBridgeSources(), BRIDGE_FILES, '缺少桥接服务源文件')
      return true
    } catch (error) {
      console.error('[DEBUG] 添加桥接服务失败:', error)
      throw error
    }
  }

  async copyComposablesToProject(archive, root) {
    try {
      const composables = this.shippedComposables(await this.loadComposables())
      archive.folder(`${root}/src/composables`)
      for (const { fileName, text } of composables) {
        if (typeof text !== 'string') {
          console.warn(`${TAG} 找不到composable源文件: ${fileName}`)
          continue
        }
        archive.file(`${root}/src/composables/${fileName}`, text)
      }
      return true
    } catch (error) {
      console.error(`${TAG} 复制composables目录失败:`, error)
      throw error
    }
  }

  async copyStaticAssets(archive, root, images = []) {
    try {
      archive.file(`${root}/public/robots.txt`, ROBOTS_TXT)
      archive.file(`${root}/src/assets/variables.css`, VARIABLES_CSS)
      for (const [address, text] of Object.entries(await this.loadPictures())) archive.file(`${root}/public/${address}`, text)
      if (!images?.length) return
      archive.folder(`${root}/src/assets/images`)
      for (const image of images) {
        if (!image?.data || !image?.filename) continue
        try {
          if (!isPlainFileName(image.filename)) throw new Error(`无效的文件名: ${image.filename}`)
          archive.file(`${root}/src/assets/images/${image.filename}`, decodeBase64(image.data))
        } catch (error) {
          console.error(`${TAG} 添加图片失败: ${image.filename}`, error)
        }
      }
    } catch (error) {
      console.error(`${TAG} 复制静态资源失败:`, error)
    }
  }

  async generateBackendStructure(archive, root, generator = vueProjectTemplateGenerator) {
    for (const folder of SERVER_FOLDERS) archive.folder(`${root}/${folder}`)
    archive.file(`${root}/server/index.js`, generator.generateServerIndexJs())
    const manifest = JSON.parse(await archive.file(`${root}/package.json`).async('string'))
    manifest.dependencies = { ...manifest.dependencies, ...SERVER_DEPENDENCIES }
    archive.file(`${root}/server/package.json`, serverPackageJson(manifest.name))
    manifest.scripts = { ...manifest.scripts, ...SERVER_SCRIPTS }
    manifest.devDependencies = { ...manifest.devDependencies, ...SERVER_DEV_DEPENDENCIES }
    archive.file(`${root}/package.json`, manifestText(manifest))
    archive.file(`${root}/server/routes/api.js`, generator.generateApiRouteJs())
    archive.file(`${root}/server/controllers/dataController.js`, generator.generateDataControllerJs())
  }
}

export const vueProjectFileUtils = new VueProjectFileUtils()

export default vueProjectFileUtils
