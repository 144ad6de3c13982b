export default {
  component: 'ov-filedrop',
  text: '文件拖拽服务',
  description: '为指定组件添加文件拖拽功能',
  type: 'ov-filedrop',
  active: true,
  style: 'filedrop-servicestyle',
  icon: 'Upload',
  isServiceComponent: true,
  serviceInfo: { icon: 'Upload', description: '为指定组件添加文件拖拽功能，支持多种文件类型', category: 'interaction' },
  defaultSize: { width: 0, height: 0 },
  setStyle: {
    componentName: 'filedrop-service',
    text: '文件拖拽服务',
    supportedComponents: [],
    globalSettings: { showDragFeedback: true, preventDefaultBehavior: true, logEvents: true }
  }
}
