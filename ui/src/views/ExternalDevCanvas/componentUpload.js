// Uploading a component from the debug canvas: the form taken from its
// configuration, the files read again from its folder, the marketplace record
// created or (only when it is the signed-in user's own, of the same name)
// updated, and the result installed into the local component database.
import { ApiAdapter } from '@/services/host/apiAdapter.js'
import { authService } from '@/services/account/authService.js'
import { componentApiService } from '@/services/custom/componentApiService.js'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import DynamicComponentLoader from '@/services/registry/DynamicComponentLoader.js'
import { externalDevService } from '@/services/custom/ExternalDevService.js'
import { announce, installedRecord } from '@/views/ComponentManager/componentCards.js'
import { refuseLibraryTag } from './canvasComponent.js'

const TAG = '[ComponentUpload]'

export const UPLOAD_FORM_DEFAULTS = Object.freeze({
  name: '', displayName: '', version: '1.0.0', description: '', category: 'custom', visibility: 'public', tags: '', previewImage: ''
})

export function uploadFormFrom(record) {
  if (!record) throw new Error('没有选中的组件数据')
  const config = record.config ?? {}
  const tags = Array.isArray(config.tags) ? config.tags.join(', ') : typeof config.tags === 'string' ? config.tags : ''
  return {
    ...UPLOAD_FORM_DEFAULTS,
    name: config.component || '',
    displayName: config.text || '',
    version: config.version || UPLOAD_FORM_DEFAULTS.version,
    description: config.description || '',
    category: config.category || UPLOAD_FORM_DEFAULTS.category,
    tags,
    previewImage: config.previewImage || config.preview_image || ''
  }
}

export const splitTags = (text) => String(text ?? '').split(',').map((part) => part.trim()).filter(Boolean)

async function rawConfigText(folderName, config) {
  try {
    const { devDirectory } = externalDevService.getConfig()
    const folder = `${await externalDevService.resolvePath(devDirectory)}/${folderName}`
    const reply = await ApiAdapter.readProjectFile(`${folder}/config.js`, folder)
    if (typeof reply?.content === 'string') return reply.content
  } catch (error) {
    console.warn(`${TAG} 读取config.js原文失败，使用解析后的配置:`, error)
  }
  return 'export default ' + JSON.stringify(config, null, 2)
}

export async function readUploadFiles(folderName) {
  try {
    const record = await externalDevService.loadExternalComponent(folderName)
    return {
      record,
      files: {
        indexVue: record.indexVue,
        editorVue: record.editorVue,
        configJs: await rawConfigText(folderName, record.config),
        readmeMd: record.readmeMd,
        iconSvg: record.iconData
      }
    }
  } catch (error) {
    throw new Error('读取组件文件失败: ' + (error?.message ?? String(error)), { cause: error })
  }
}

// An existing record with this unique id is updated only when it is the
// signed-in user's own and carries the same name; anything else would write
// over somebody else's component or a different one.
export function checkUpdatable(existing, user, name) {
  if (!user) throw new Error('请先登录后再上传组件')
  if (existing.created_by !== user?.id) {
    throw new Error(`组件市场中唯一标识为 "${existing.unique_id}" 的组件属于其他用户，不能更新，请在config.js中修改unique_id`)
  }
  if (existing.name !== name) {
    throw new Error(`组件市场中唯一标识为 "${existing.unique_id}" 的组件名称是 "${existing.name}"，与当前组件 "${name}" 不同，不能更新`)
  }
}

function marketplaceRecord(form, config, files, uniqueId) {
  return {
    name: form.name,
    display_name: form.displayName,
    component_type: config.type || config.component || form.name,
    version: form.version,
    description: form.description,
    category: form.category,
    visibility: form.visibility,
    status: 'active',
    tags: splitTags(form.tags),
    unique_id: uniqueId,
    preview_image: form.previewImage,
    icon_data: files.iconSvg,
    index_vue_code: files.indexVue,
    editor_vue_code: files.editorVue,
    config_js_code: files.configJs,
    readme_md_code: files.readmeMd
  }
}

// A local copy that already exists is an update: its compiled parts are
// dropped first (under the names its old configuration gave them), and the
// palette hears "custom-component-updated".
async function installLocally(saved, files) {
  try {
    const local = installedRecord({
      ...saved,
      index_vue_code: saved.index_vue_code || files.indexVue,
      editor_vue_code: saved.editor_vue_code || files.editorVue,
      config_js_code: saved.config_js_code || files.configJs,
      readme_md_code: saved.readme_md_code || files.readmeMd,
      icon_data: saved.icon_data || files.iconSvg
    })
    const previous = await componentDatabaseService.getComponent(local.id)
    if (previous) await DynamicComponentLoader.clearCache(local.id)
    const stored = await componentDatabaseService.saveComponent(local)
    if (!stored?.id) throw new Error('保存到本地数据库失败')
    if (previous) {
      announce('custom-component-updated', { componentId: local.id, componentName: local.name, oldVersion: previous.version, newVersion: local.version })
    } else {
      announce('custom-component-added', { componentId: local.id, componentName: local.name })
    }
  } catch (error) {
    console.warn(`${TAG} 组件已上传，但安装到本地失败:`, error)
  }
}

export async function uploadComponent(folderName, form) {
  const { record, files } = await readUploadFiles(folderName)
  const config = record.config ?? {}
  refuseLibraryTag(config)
  const uniqueId = config.unique_id || config.component || form.name
  const existing = await componentApiService.getComponentByUniqueId(uniqueId)
  const body = marketplaceRecord(form, config, files, uniqueId)
  let saved
  if (existing) {
    checkUpdatable(existing, await authService.getUserInfo(), form.name)
    saved = await componentApiService.updateComponent({ ...body, id: existing.id })
  } else {
    saved = await componentApiService.createComponent(body)
  }
  await installLocally(saved, files)
  return saved
}
