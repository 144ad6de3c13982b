export default {
  component: 'ov-message',
  text: '消息提示',
  description: '主动操作后的反馈提示服务',
  type: 'ov-message',
  active: true,
  style: 'messagestyle',
  icon: 'message',
  isServiceComponent: true,
  serviceInfo: { icon: 'Message', description: '提供消息提示、反馈提醒等交互功能', category: 'feedback' },
  defaultSize: { width: 0, height: 0 },
  setStyle: {
    componentName: '消息提示服务',
    text: '消息提示服务',
    defaultMessage: '这是一条消息提示',
    defaultType: 'info',
    duration: 3000,
    showClose: false,
    plain: false,
    center: false,
    dangerouslyUseHTMLString: false,
    grouping: false,
    repeatNum: 1,
    offset: 16,
    appendTo: 'body',
    customClass: ''
  }
}
