import { computed, ref } from 'vue'
import DynamicComponentLoader, { ComponentLoadError, isComponentNotFound } from '@/services/registry/DynamicComponentLoader.js'

const GROUP_TYPES = new Set(['el-radio-group', 'el-checkbox-group'])

export function classifyNode(node) {
  const type = node?.type ?? ''
  const props = node?.props ?? {}
  const isDatabase = Boolean(props._isDatabaseComponent || props._databaseId || type.includes('customcomponent'))
  return {
    isDatabase,
    isLibrary: !isDatabase && type.startsWith('ov-'),
    isGroup: GROUP_TYPES.has(type)
  }
}

// A user-made node that lost its id still carries it among its properties.
export function guessDatabaseId(props = {}) {
  for (const [key, value] of Object.entries(props)) {
    if (key.includes('databaseId') || key.includes('_id') || key === 'id') return value
    if (typeof value === 'string' && value.length > 10 && !/\s/.test(value) && !value.includes('自定义') && !value.includes('组件')) return value
  }
  return null
}

const stackOrText = (error) => error?.stack || String(error)

// The name a user-made component is placed under, read from its node's tag.
export const customComponentNameOf = (node) => String(node?.type ?? '').replace(/^ov-/, '')

export function useComponentRenderer(nodeRef) {
  const resolvedComponent = ref(null)
  const renderError = ref(null)
  const errorDetails = ref(null)
  // the name of a user-made component that is no longer installed
  const missingComponent = ref(null)
  const classes = computed(() => classifyNode(nodeRef.value))
  const isLibraryComponent = computed(() => classes.value.isLibrary)
  const isDatabaseComponent = computed(() => classes.value.isDatabase)
  const isGroupComponent = computed(() => classes.value.isGroup)

  async function loadDatabaseComponent(node) {
    let id = node.props?._databaseId
    if (!id && node.type.includes('customcomponent')) id = guessDatabaseId(node.props)
    if (!id) throw new Error(`缺少数据库组件ID，组件类型: ${node.type}`)
    try {
      const result = await DynamicComponentLoader.getComponent(id)
      if (!result?.config) throw new Error('组件加载结果为空或缺少配置')
      resolvedComponent.value = result.config.component || node.type
    } catch (error) {
      resolvedComponent.value = null
      if (isComponentNotFound(error)) {
        missingComponent.value = customComponentNameOf(node)
        return
      }
      const isLoadError = error instanceof ComponentLoadError
      renderError.value = `加载自定义组件失败: ${error?.message || '未知错误'}`
      errorDetails.value = isLoadError
        ? (error.originalError ? stackOrText(error.originalError) : '')
        : stackOrText(error)
      resolvedComponent.value = null
    }
  }

  async function loadComponent() {
    renderError.value = null
    errorDetails.value = null
    missingComponent.value = null
    const node = nodeRef.value
    try {
      if (classes.value.isDatabase) await loadDatabaseComponent(node)
      else if (!node.type) throw new Error('组件类型为空')
      else resolvedComponent.value = node.type
    } catch (error) {
      renderError.value = `解析组件失败: ${error?.message || '未知错误'}`
      errorDetails.value = stackOrText(error)
      resolvedComponent.value = null
    }
  }

  function retryRender() {
    renderError.value = null
    errorDetails.value = null
    loadComponent()
  }

  async function handleForceReload(databaseId) {
    resolvedComponent.value = null
    renderError.value = null
    errorDetails.value = null
    try {
      if (databaseId) await DynamicComponentLoader.clearCache(databaseId)
      await loadComponent()
    } catch (error) {
      renderError.value = `重载组件失败: ${error?.message || '未知错误'}`
      errorDetails.value = stackOrText(error)
    }
  }

  loadComponent()

  return {
    resolvedComponent, renderError, errorDetails, missingComponent, isLibraryComponent, isDatabaseComponent, isGroupComponent,
    loadComponent, retryRender, handleForceReload
  }
}
