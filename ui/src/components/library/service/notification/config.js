export default {
  component: 'ov-notification',
  text: '通知服务',
  description: '通知服务',
  type: 'ov-notification',
  active: true,
  style: 'notificationstyle',
  icon: 'Bell',
  isServiceComponent: true,
  serviceInfo: { icon: 'Bell', description: '提供全局通知消息服务，支持多种类型和位置', category: 'notification' },
  defaultSize: { width: 0, height: 0 },
  setStyle: {
    componentName: '通知服务',
    text: '通知服务',
    defaultTitle: '通知',
    defaultMessage: '这是一条通知消息',
    defaultType: 'info',
    defaultPosition: 'top-right',
    defaultDuration: 4500,
    defaultOffset: 0,
    showClose: true,
    customClass: '',
    zIndex: 2000
  }
}
