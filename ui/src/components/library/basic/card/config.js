export default {
  component: 'ov-card',
  text: '卡片',
  description: '卡片组件',
  type: '1-1',
  active: true,
  style: 'cardstyle',
  icon: '/assets/basic/card.svg',
  isContainer: true,
  defaultSize: { width: 300, height: 200 },
  setStyle: {
    text: '卡片',
    componentName: '',
    header: '卡片标题',
    showHeader: true,
    shadow: 'always',
    content: '卡片内容区域',
    bodyStyle: { padding: '0px' },
    borderRadius: '4px',
    backgroundColor: '#ffffff',
    width: '100%',
    height: '100%'
  }
}
