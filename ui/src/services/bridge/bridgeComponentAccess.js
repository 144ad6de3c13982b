// The host API's reach into components: finding them by name or id in this
// page and in the pages that page-mode containers embed, reading and setting
// their values and properties, and calling their methods. Installed on the
// bridge service; member lookups check own members, so names a host sends
// ("__proto__", "toString") never reach Object.prototype.
import { trace, BRIDGE_TAG as TAG } from './bridgeTrace.js'

export const hasText = (value) => typeof value === 'string' && value.trim() !== ''

export function ownFunction(target, name) {
  if (target === null || typeof target !== 'object') return undefined
  return Object.hasOwn(target, name) && typeof target[name] === 'function' ? target[name] : undefined
}

// Walks a dotted path through own members; a missing step answers null.
export function readPropertyPath(root, path) {
  let current = root
  for (const key of String(path).split('.')) {
    if (current === null || typeof current !== 'object' || !Object.hasOwn(current, key)) return null
    current = current[key]
  }
  return current
}

const IFRAME_COMMAND_PATTERN = /^iframe_(\d+)_(.+)$/s

export const componentAccessMethods = {
  // A live component of this page, by name first.
  _findLocal(identifier) {
    const { byName, byId } = this.components
    if (byName.has(identifier)) return byName.get(identifier)
    const found = byId.get(identifier)
    return found === undefined || this._isTakenDown(identifier, found) ? null : found
  },

  // The record a component taken down left under its id, or null.
  _takenDownRecord(identifier) {
    const record = this.components.byId.get(identifier)
    return this._isTakenDown(identifier, record) ? record : null
  },

  _iframes() {
    return Array.from(document.querySelectorAll('.page-iframe'))
  },

  // Runs visit(api, index) over the embedded pages that hold an OrvaneAPI until
  // it answers something other than undefined; a page that throws is skipped.
  _searchIframes(visit, onUnreachable) {
    const frames = this._iframes()
    for (let i = 0; i < frames.length; i++) {
      try {
        const api = frames[i].contentWindow?.OrvaneAPI
        if (!api) continue
        const answer = visit(api, i, frames[i])
        if (answer !== undefined) return answer
      } catch (error) {
        onUnreachable?.(i, error)
      }
    }
    return undefined
  },

  getComponent(identifier) {
    const found = this._findLocal(identifier) ?? this.getIframeComponent(identifier) ?? this._takenDownRecord(identifier)
    if (found) return found
    console.warn(`${TAG} 未找到组件: ${identifier}`)
    return null
  },

  getIframeComponent(identifier) {
    const found = this._searchIframes(
      (api, i) => {
        const component = typeof api.getComponent === 'function' ? api.getComponent(identifier) : null
        if (component == null) return undefined
        trace(`${TAG} 在iframe ${i} 中找到组件: ${identifier}`)
        return component
      },
      (i, error) => console.warn(`${TAG} 无法访问iframe ${i}:`, error)
    )
    return found ?? null
  },

  getComponentValue(identifier) {
    const local = this._findLocal(identifier)
    if (!local) {
      const value = this.getIframeComponentValueDirect(identifier)
      if (value !== undefined) return value
      console.warn(`${TAG} 未找到组件: ${identifier}`)
      return null
    }
    const getValue = ownFunction(local, 'getValue')
    if (!getValue) {
      console.warn(`${TAG} 组件 ${identifier} 没有可获取的值`)
      return null
    }
    try {
      return getValue.call(local)
    } catch (error) {
      console.error(`${TAG} 获取组件值失败:`, error)
      return null
    }
  },

  // The value from the first embedded page that holds the component, or
  // undefined when none does.
  getIframeComponentValueDirect(identifier) {
    return this._searchIframes((api, i) => {
      if (typeof api.getComponentValue !== 'function' || !api.hasComponent?.(identifier)) return undefined
      const value = api.getComponentValue(identifier)
      trace(`${TAG} 从iframe ${i} 获取组件 ${identifier} 的值`)
      return value ?? null
    })
  },

  setComponentValue(identifier, value) {
    const local = this._findLocal(identifier)
    if (!local) {
      if (this.setIframeComponentValueDirect(identifier, value)) return true
      console.warn(`${TAG} 未找到组件或设置失败: ${identifier}`)
      return false
    }
    const setValue = ownFunction(local, 'setValue')
    if (!setValue) {
      console.warn(`${TAG} 组件 ${identifier} 不支持设置值`)
      return false
    }
    try {
      setValue.call(local, value)
      return true
    } catch (error) {
      console.error(`${TAG} 设置组件值失败:`, error)
      return false
    }
  },

  setIframeComponentValueDirect(identifier, value) {
    const done = this._searchIframes((api, i) => {
      if (typeof api.setComponentValue !== 'function' || !api.hasComponent?.(identifier)) return undefined
      if (api.setComponentValue(identifier, value) !== true) return undefined
      trace(`${TAG} 在iframe ${i} 中设置组件 ${identifier} 的值`)
      return true
    })
    return done === true
  },

  callComponentMethod(identifier, methodName, ...args) {
    const local = this._findLocal(identifier)
    if (!local) {
      console.warn(`${TAG} 未找到组件: ${identifier}`)
      return null
    }
    const method = ownFunction(local, methodName)
    if (!method) {
      console.warn(`${TAG} 组件 ${identifier} 没有方法: ${methodName}`)
      return null
    }
    try {
      return method.apply(local, args)
    } catch (error) {
      console.error(`${TAG} 调用组件方法失败:`, error)
      return null
    }
  },

  // Only a live component counts: a host waits on this for a window's
  // components to be there, and a record of one taken down is not.
  hasComponent(identifier) {
    if (this._findLocal(identifier) !== null) return true
    return this._searchIframes((api) => (api.hasComponent?.(identifier) ? true : undefined)) === true
  },

  getComponentInfo(identifier) {
    const firstKeyOf = (map, target) => {
      for (const [key, value] of map) if (value === target) return key
      return ''
    }
    let component, id, name, foundBy
    if (this.components.byName.has(identifier)) {
      component = this.components.byName.get(identifier)
      foundBy = 'name'
      name = identifier
      id = firstKeyOf(this.components.byId, component)
    } else if (this.components.byId.has(identifier)) {
      component = this.components.byId.get(identifier)
      foundBy = 'id'
      id = identifier
      name = firstKeyOf(this.components.byName, component)
    } else {
      return null
    }
    const isObject = component !== null && typeof component === 'object'
    return {
      id,
      name,
      foundBy,
      hasValue: !!ownFunction(component, 'getValue'),
      hasSetValue: !!ownFunction(component, 'setValue'),
      availableMethods: isObject ? Object.keys(component).filter((key) => typeof component[key] === 'function') : []
    }
  },

  getComponentProperty(identifier, propertyPath) {
    const component = this.getComponent(identifier)
    if (!component) return null
    const getProperty = ownFunction(component, 'getProperty')
    if (getProperty) return getProperty.call(component, propertyPath)
    if (Object.hasOwn(component, 'datas')) return readPropertyPath(component.datas, propertyPath)
    console.warn(`${TAG} 组件 ${identifier} 没有可访问的属性数据`)
    return null
  },

  getComponentAllProperties(identifier) {
    const component = this.getComponent(identifier)
    if (!component) return null
    const getAllProperties = ownFunction(component, 'getAllProperties')
    if (getAllProperties) return getAllProperties.call(component)
    if (Object.hasOwn(component, 'datas')) return component.datas
    return Object.fromEntries(Object.entries(component).filter(([, value]) => typeof value !== 'function'))
  },

  getGlobalRegisteredComponents() {
    const iframes = this._getIframeComponents()
    const byName = [...this.components.byName.keys()]
    return {
      byName,
      byId: [...this.components.byId.keys()],
      totalByName: byName.length,
      totalById: this.components.byId.size,
      iframes,
      totalIframes: iframes.length,
      totalComponents: iframes.reduce((sum, frame) => sum + frame.totalByName, byName.length)
    }
  },

  _getIframeComponents() {
    const summaries = []
    try {
      this._iframes().forEach((frame, i) => {
        try {
          const api = frame.contentWindow?.OrvaneAPI
          if (typeof api?.getRegisteredComponents !== 'function') return
          const info = api.getRegisteredComponents() || {}
          const summary = {
            iframeIndex: i,
            iframeSrc: frame.src,
            byName: info.byName || [],
            byId: info.byId || [],
            totalByName: info.totalByName || 0,
            totalById: info.totalById || 0
          }
          trace(`${TAG} 发现iframe ${i} 中的组件:`, summary)
          summaries.push(summary)
        } catch (error) {
          console.warn(`${TAG} 无法访问iframe ${i} 的组件 (可能是跨域限制):`, error?.message)
        }
      })
    } catch (error) {
      console.error(`${TAG} 获取iframe组件时出错:`, error)
    }
    return summaries
  },

  // The OrvaneAPI of the embedded page at an index, or null after the error line.
  _iframeAPI(iframeIndex) {
    const frame = this._iframes()[iframeIndex]
    if (!frame) {
      console.error(`${TAG} 找不到iframe ${iframeIndex}`)
      return null
    }
    const target = frame.contentWindow
    if (!target?.OrvaneAPI) {
      console.error(`${TAG} iframe ${iframeIndex} 的OrvaneAPI不可用`)
      return null
    }
    return { api: target.OrvaneAPI, target }
  },

  async sendMessageToIframeComponent(iframeIndex, componentIdentifier, action, data) {
    try {
      const found = this._iframeAPI(iframeIndex)
      if (!found) return false
      if (typeof found.api.sendMessageToComponent === 'function') {
        found.api.sendMessageToComponent(componentIdentifier, action, data)
        return true
      }
      found.target.postMessage(
        { type: 'Orvane_Command', action, targetName: componentIdentifier, targetId: componentIdentifier, data, fromParent: true },
        '*'
      )
      return true
    } catch (error) {
      console.error(`${TAG} 向iframe ${iframeIndex} 发送消息失败:`, error)
      return false
    }
  },

  _parseIframeIdentifier(prefixedIdentifier) {
    const match = IFRAME_COMMAND_PATTERN.exec(String(prefixedIdentifier))
    if (!match) console.error(`${TAG} 无效的iframe组件标识符:`, prefixedIdentifier)
    return match ? { index: Number(match[1]), identifier: match[2] } : null
  },

  async getIframeComponentValue(prefixedIdentifier) {
    const parsed = this._parseIframeIdentifier(prefixedIdentifier)
    if (!parsed) return null
    try {
      const found = this._iframeAPI(parsed.index)
      return found ? found.api.getComponentValue(parsed.identifier) : null
    } catch (error) {
      console.error(`${TAG} 获取iframe组件值失败:`, error)
      return null
    }
  },

  async setIframeComponentValue(prefixedIdentifier, value) {
    const parsed = this._parseIframeIdentifier(prefixedIdentifier)
    if (!parsed) return false
    try {
      const found = this._iframeAPI(parsed.index)
      return found ? found.api.setComponentValue(parsed.identifier, value) : false
    } catch (error) {
      console.error(`${TAG} 设置iframe组件值失败:`, error)
      return false
    }
  },

  // A name several components share answers the last live one registered
  // under it, and passes back to the one before when that one goes.
  registerComponentAPI(componentId, componentName, componentInstance) {
    this._takenDown.delete(componentId)
    const freed = this.components.set(componentId, componentName, componentInstance)
    if (freed !== undefined) trace(`${TAG} 清理旧的名称映射: ${freed}`)
    trace(`${TAG} 注册组件API: ${hasText(componentName) ? componentName : '(无名称)'} (${componentId})`)
  }
}
