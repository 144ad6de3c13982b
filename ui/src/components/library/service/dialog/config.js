export default {
  component: 'ov-dialog',
  text: 'Dialog对话框',
  description: '弹出对话框服务组件',
  type: 'ov-dialog',
  active: true,
  style: 'dialogstyle',
  icon: 'Grid',
  isServiceComponent: true,
  isContainer: true,
  serviceInfo: { icon: 'Grid', description: '提供弹出对话框功能，支持加载页面内容', category: 'feedback' },
  defaultSize: { width: 0, height: 0 },
  setStyle: {
    componentName: '对话框服务',
    text: '对话框服务',
    defaultTitle: '提示',
    defaultWidth: '50%',
    defaultHeight: 'auto',
    modal: true,
    lockScroll: true,
    closeOnClickModal: true,
    closeOnPressEscape: true,
    center: false,
    containerMode: 'page',
    targetPageName: ''
  }
}
