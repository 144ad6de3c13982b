export default {
  component: 'ov-label',
  text: '标签',
  description: '标签组件',
  type: '1-1',
  active: true,
  style: 'labelstyle',
  icon: '/assets/basic/label.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 80, height: 32 },
  setStyle: {
    text: '标签文本',
    componentName: '',
    type: 'primary',
    size: 'default',
    effect: 'light',
    closable: false,
    disableTransitions: false,
    hit: false,
    round: false,
    customColor: '',
    fontSize: 14,
    margin: '',
    padding: '',
    width: '100%',
    height: '100%'
  }
}
