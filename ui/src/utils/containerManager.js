import mitt from 'mitt'
import { reactive } from 'vue'

const emitter = mitt()

function withTimestamp(extra) {
  return { ...extra, timestamp: Date.now() }
}

export const eventBus = {
  on: emitter.on,
  off: emitter.off,
  emit: emitter.emit,
  all: emitter.all,
  emitContainerEvent(event, containerId, extra = {}) {
    emitter.emit(event, withTimestamp({ containerId, ...extra }))
  },
  emitComponentEvent(event, componentId, extra = {}) {
    emitter.emit(event, withTimestamp({ componentId, ...extra }))
  },
  once(event, handler) {
    const wrapped = (payload) => {
      emitter.off(event, wrapped)
      handler(payload)
    }
    emitter.on(event, wrapped)
    return () => emitter.off(event, wrapped)
  }
}

const containers = reactive(new Map())
const memberships = reactive(new Map())

const warn = (text) => console.warn(`[ContainerManager] ${text}`)

function refuseEmpty(...ids) {
  if (ids.every(Boolean)) return false
  warn('缺少容器或组件ID')
  return true
}

function unregisterContainer(containerId) {
  if (!containerId || !containers.has(containerId)) return
  for (const members of containers.get(containerId).sections.values()) {
    for (const componentId of members) memberships.delete(componentId)
  }
  containers.delete(containerId)
  emitter.emit('container:unregistered', { containerId })
}

function registerContainer(containerId, sectionIds = ['default']) {
  if (refuseEmpty(containerId)) return undefined
  const names = Array.isArray(sectionIds) ? sectionIds : ['default']
  containers.set(containerId, {
    id: containerId,
    sections: new Map(names.map((name) => [name, new Set()])),
    activeSection: names[0] ?? 'default'
  })
  emitter.emit('container:registered', { containerId, sectionIds: names })
  return () => unregisterContainer(containerId)
}

function removeFromContainer(componentId) {
  const membership = componentId && memberships.get(componentId)
  if (!membership) {
    warn(`组件 ${componentId} 不在任何容器中`)
    return false
  }
  const members = containers.get(membership.containerId)?.sections.get(membership.sectionId)
  if (!members) {
    warn(`组件 ${componentId} 所在的容器或区域已不存在`)
    return false
  }
  members.delete(componentId)
  memberships.delete(componentId)
  emitter.emit('container:componentRemoved', { componentId, ...membership })
  return true
}

function addToContainer(componentId, containerId, sectionId) {
  if (refuseEmpty(componentId, containerId)) return false
  const record = containers.get(containerId)
  if (!record) {
    warn(`容器 ${containerId} 未注册`)
    return false
  }
  const section = sectionId || record.activeSection
  if (!record.sections.has(section)) {
    warn(`容器 ${containerId} 没有区域 ${section}`)
    return false
  }
  if (memberships.has(componentId)) removeFromContainer(componentId)
  record.sections.get(section).add(componentId)
  memberships.set(componentId, { containerId, sectionId: section })
  eventBus.emitComponentEvent('container:componentAdded', componentId, { containerId, sectionId: section })
  return true
}

function setActiveSection(containerId, sectionId) {
  const record = containerId && containers.get(containerId)
  if (!record || !record.sections.has(sectionId)) {
    warn(`无法切换容器 ${containerId} 的活动区域到 ${sectionId}`)
    return false
  }
  record.activeSection = sectionId
  emitter.emit('container:activeSectionChanged', { containerId, sectionId })
  return true
}

function clearContainer(containerId) {
  const record = containerId && containers.get(containerId)
  if (!record) {
    warn(`容器 ${containerId} 未注册`)
    return false
  }
  for (const [sectionId, members] of record.sections) {
    for (const componentId of members) {
      memberships.delete(componentId)
      emitter.emit('container:componentRemoved', { componentId, containerId, sectionId })
    }
    members.clear()
  }
  return true
}

export const containerManager = {
  containers,
  memberships,
  registerContainer,
  unregisterContainer,
  addToContainer,
  removeFromContainer,
  setActiveSection,
  clearContainer,
  getActiveSection: (containerId) => containers.get(containerId)?.activeSection ?? null,
  findComponentContainer: (componentId) => {
    const membership = memberships.get(componentId)
    return membership ? { ...membership } : null
  },
  getContainerComponents(containerId) {
    const record = containers.get(containerId)
    if (!record) return null
    return Object.fromEntries([...record.sections].map(([name, members]) => [name, [...members]]))
  },
  getSectionComponents(containerId, sectionId) {
    const members = containers.get(containerId)?.sections.get(sectionId)
    return members ? [...members] : null
  }
}
