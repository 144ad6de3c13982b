export default {
  component: 'ov-title-bar',
  text: '标题栏',
  description: '标题栏',
  active: true,
  style: 'title-barstyle',
  icon: '/assets/basic/title-bar.svg',
  defaultSize: { width: 600, height: 32 },
  events: [
    { name: 'minimize', description: '点击最小化按钮时触发' },
    { name: 'maximize', description: '窗口最大化时触发' },
    { name: 'restore', description: '窗口还原时触发' },
    { name: 'close', description: '点击关闭按钮时触发' }
  ],
  setStyle: {
    text: '标题栏',
    componentName: '标题栏',
    title: '应用程序标题',
    backgroundColor: '#2e3440',
    textColor: '#ffffff',
    height: 32,
    width: '100%',
    top: 0,
    left: 0,
    showLogo: true,
    logoSrc: '/images/logo-ov.svg',
    logoWidth: 30,
    logoHeight: 30,
    showMinimize: true,
    showMaximize: true,
    showClose: true,
    initialMaximized: false
  }
}
