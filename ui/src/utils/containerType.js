import { componentManager } from '@/services/registry/ComponentManagerService.js'

export function isContainerType(type) {
  if (!type) {
    console.warn('[isContainerType] 组件类型为空')
    return false
  }
  try {
    return componentManager.getComponentConfig(type)?.isContainer === true
  } catch (error) {
    console.warn(`[isContainerType] 检查组件 ${type} 是否为容器时出错:`, error)
    return false
  }
}

export const isPageMode = (node) => node?.props?.datas?.containerMode === 'page'
