import { ElMessage } from 'element-plus'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import { databaseIdOf, documentIdOf, isDatabaseNode } from './propertyRows.js'

const FROM = 'property-panel'

async function openDatabaseDocument(node, router) {
  const id = databaseIdOf(node)
  if (!id) {
    ElMessage.warning('无法获取组件文档：缺少组件数据库ID')
    return
  }
  try {
    const record = await componentDatabaseService.getComponent(id)
    if (!record) {
      ElMessage.warning('未找到本地组件文档信息')
      return
    }
    if (!record.readme_md) {
      ElMessage.info('该组件暂无文档内容')
      return
    }
    await router.push({
      path: '/documentation',
      query: {
        doc: `database-component-${id}`,
        from: FROM,
        componentName: record.name || node.type,
        componentType: node.type,
        databaseId: id
      }
    })
  } catch (error) {
    ElMessage.error(`获取组件文档失败: ${error.message}`)
  }
}

async function openLibraryDocument(node, router) {
  const doc = documentIdOf(node)
  try {
    await router.push({ path: '/documentation', query: { doc, from: FROM } })
  } catch {
    try {
      window.location.hash = `#/documentation?doc=${encodeURIComponent(doc)}&from=${FROM}`
    } catch {
      ElMessage.error('无法跳转到文档页面，请手动点击顶部菜单的"对接文档"按钮')
    }
  }
}

export function openNodeDocumentation(node, router) {
  return isDatabaseNode(node) ? openDatabaseDocument(node, router) : openLibraryDocument(node, router)
}
