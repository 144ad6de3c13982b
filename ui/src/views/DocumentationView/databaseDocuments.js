// READMEs of user-made components kept in the local database. They are the
// users' own text, so they go through the plain renderer only.
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import { renderPlain } from '@/services/docs/documentationRenderer.js'

export const DATABASE_PREFIX = 'database-component-'

const hasReadme = (record) => typeof record?.readme_md === 'string' && record.readme_md.trim() !== ''

export async function listDatabaseDocuments(database = componentDatabaseService) {
  const records = await database.getAllComponents()
  return records.filter(hasReadme).map((record) => ({
    id: `${DATABASE_PREFIX}${record.id}`,
    title: `📦 ${record.name}`,
    type: 'database-component',
    databaseId: record.id,
    componentName: record.name,
    componentType: record.type
  }))
}

// The record id comes from the deep link only when the link names this very
// document; otherwise from the document's own list entry.
export function databaseIdFor(id, { linkDoc, linkDatabaseId, entries }) {
  if (linkDoc === id && linkDatabaseId) return linkDatabaseId
  return entries.find((entry) => entry.id === id)?.databaseId
}

export async function loadDatabaseDocument(id, recordId, database = componentDatabaseService) {
  if (!recordId) throw new Error('缺少数据库组件ID参数')
  const record = await database.getComponent(recordId)
  if (!record) throw new Error(`本地数据库中未找到组件: ${recordId}`)
  if (!hasReadme(record)) throw new Error('该组件暂无文档内容')
  return { id, type: 'database-component', content: record.readme_md, renderedContent: renderPlain(record.readme_md) }
}
