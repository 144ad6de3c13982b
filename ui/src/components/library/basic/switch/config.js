export default {
  component: 'ov-switch',
  text: '开关',
  description: '开关',
  active: true,
  style: 'switchstyle',
  icon: '/assets/basic/switch.svg',
  defaultSize: { width: 80, height: 32 },
  setStyle: {
    text: '开关',
    componentName: '',
    value: false,
    activeText: '',
    inactiveText: '',
    activeColor: '#409eff',
    inactiveColor: '#c0ccda',
    activeTextColor: '#ffffff',
    inactiveTextColor: '#ffffff',
    width: '100%',
    height: '100%',
    disabled: false,
    activeValue: true,
    inactiveValue: false,
    validateEvent: true
  }
}
