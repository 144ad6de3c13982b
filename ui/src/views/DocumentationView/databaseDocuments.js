// READMEs of user-made components kept in the local database. They are the
// users' own text, so they go through the plain renderer only.
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import { renderPlain } from '@/services/docs/documentationRenderer.js'
import { documentationService } from '@/services/docs/DocumentationService.js'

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

// What the page knows of a user-made component's document: its record id,
// name and type. A deep link gives them for the document it names, each one
// it lacks taken from the document's own list entry; any other document has
// only its list entry.
const LINK_KEYS = ['databaseId', 'componentName', 'componentType']
export function databaseLinkFor(id, { query = {}, entries = [] }) {
  const entry = entries.find((listed) => listed.id === id) ?? {}
  const linked = query.doc === id ? query : {}
  const given = (key) => (typeof linked[key] === 'string' && linked[key] ? linked[key] : entry[key])
  return Object.fromEntries(LINK_KEYS.map((key) => [key, given(key)]))
}

export async function loadDatabaseDocument(id, { databaseId, componentName, componentType }, database = componentDatabaseService) {
  if (!databaseId) throw new Error('缺少数据库组件ID参数')
  const record = await database.getComponent(databaseId)
  if (!record) throw new Error(`本地数据库中未找到组件: ${databaseId}`)
  if (!hasReadme(record)) throw new Error('该组件暂无文档内容')
  const name = componentName || record.name
  return {
    id,
    title: `📦 ${name}`,
    type: 'database-component',
    componentName: name,
    componentType: componentType || record.type,
    content: record.readme_md,
    renderedContent: renderPlain(record.readme_md)
  }
}

// A user-made component's document that cannot be read shows the error
// document in its place, as every other document does.
export async function databaseDocumentOrError(id, link, database = componentDatabaseService, service = documentationService) {
  try {
    return await loadDatabaseDocument(id, link, database)
  } catch (error) {
    console.error(`读取文档失败 [${id}]:`, error)
    return service.errorDocument(id, error)
  }
}
