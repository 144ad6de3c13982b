export default {
  component: 'ov-messagebox',
  text: '信息框服务',
  description: '信息框服务',
  type: 'ov-messagebox',
  active: true,
  style: 'messageboxstyle',
  icon: 'MessageBox',
  isServiceComponent: true,
  serviceInfo: { icon: 'MessageBox', description: '提供消息框、确认框、输入框等交互功能', category: 'feedback' },
  defaultSize: { width: 0, height: 0 },
  setStyle: {
    componentName: '信息框服务',
    text: '信息框服务',
    defaultTitle: '提示',
    defaultMessage: '这是一条消息提示',
    defaultType: 'info',
    confirmText: '确定',
    cancelText: '取消',
    showClose: true,
    showCancel: false,
    center: false,
    draggable: false,
    closeOnClickModal: false,
    customClass: ''
  }
}
