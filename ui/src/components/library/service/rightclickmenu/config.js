export default {
  component: 'ov-rightclickmenu',
  text: '右键菜单',
  description: '为组件添加右键菜单功能',
  type: 'ov-rightclickmenu',
  active: true,
  style: 'rightclickmenu-style',
  icon: 'Menu',
  isServiceComponent: true,
  serviceInfo: { icon: 'Menu', description: '为绑定的组件提供右键菜单功能', category: 'interaction' },
  defaultSize: { width: 0, height: 0 },
  setStyle: {
    componentName: '右键菜单',
    boundComponents: [],
    menuItems: [
      { id: 'copy', label: '复制', icon: 'element-icon-CopyDocument|#1890ff', enabled: true },
      { id: 'edit', label: '编辑', icon: 'element-icon-Edit|#52c41a', enabled: true },
      { id: 'delete', label: '删除', icon: 'element-icon-Delete|#ff4d4f', enabled: true }
    ],
    position: 'mouse',
    theme: 'light',
    animation: 'fade',
    preventDefault: true,
    showDelay: 0,
    hideDelay: 100
  }
}
