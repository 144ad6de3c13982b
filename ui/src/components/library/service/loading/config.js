export default {
  component: 'ov-loading',
  text: 'Loading加载',
  description: '全屏加载遮罩组件',
  type: 'ov-loading',
  active: true,
  style: 'loadingstyle',
  icon: 'Loading',
  isServiceComponent: true,
  isContainer: false,
  serviceInfo: { icon: 'Loading', description: '提供全屏加载遮罩功能', category: 'loading' },
  defaultSize: { width: 0, height: 0 },
  setStyle: {
    componentName: '加载服务',
    text: '加载服务',
    message: '加载中...',
    background: 'rgba(0, 0, 0, 0.7)',
    lock: true
  }
}
