// The dialog's two data shapes: a line of the list from a registry entry, and
// the hidden top-level node a chosen service becomes.

export const SERVICE_NODE_STYLE = Object.freeze({
  position: 'absolute', display: 'none', width: '100px', height: '32px', left: '100px', top: '100px'
})

export function serviceItemOf(name, config) {
  const info = config.serviceInfo ?? {}
  return {
    name,
    text: config.text || name,
    icon: info.icon || config.icon || 'Document',
    description: info.description || '服务组件',
    category: info.category || 'other',
    config
  }
}

export function serviceItemsOf(componentMap) {
  return [...componentMap].filter(([, config]) => config?.isServiceComponent === true).map(([name, config]) => serviceItemOf(name, config))
}

// `copy` is the registry's own copy of the configuration; it becomes the node.
export function buildServiceNode(item, copy, now = Date.now()) {
  const { setStyle = {}, ...node } = copy
  node.id = `service-${item.name}-${now}`
  node.component = item.name
  node.style = { ...SERVICE_NODE_STYLE }
  const datas = { ...setStyle, id: node.id }
  if (!setStyle.text) datas.text = item.text
  node.props = { isServiceComponent: true, datas }
  return node
}
