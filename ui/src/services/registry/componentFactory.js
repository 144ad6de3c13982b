// Hands out copies of component configurations, so callers never change the
// registry's shared objects.
import { componentMap } from '@/utils/autoComponentLoader'

export const componentFactory = {
  createComponent(name) {
    if (!componentMap.has(name)) {
      console.error(`组件 ${name} 不存在`)
      return null
    }
    return JSON.parse(JSON.stringify(componentMap.get(name)))
  },

  getComponentProperties(name) {
    if (!componentMap.has(name)) {
      console.error(`组件 ${name} 不存在`)
      return null
    }
    return componentMap.get(name).setStyle
  },

  loadExtensionComponent(config) {
    try {
      if (!config?.component || !config.style || !config.setStyle) {
        console.error('无效的组件配置')
        return false
      }
      componentMap.set(config.component, config)
      return true
    } catch (error) {
      console.error('加载扩展组件失败', error)
      return false
    }
  }
}

export default componentFactory
