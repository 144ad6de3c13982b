export default {
  component: 'ov-checkbox',
  text: '多选框',
  description: '多选框组件',
  type: '1-1',
  active: true,
  style: 'checkboxstyle',
  icon: '/assets/basic/checkbox.svg',
  defaultSize: { width: 240, height: 32 },
  setStyle: {
    text: '多选框',
    componentName: '',
    value: [],
    options: [
      { label: '选项1', value: '1' },
      { label: '选项2', value: '2' },
      { label: '选项3', value: '3' }
    ],
    disabled: false,
    border: false,
    size: 'default',
    buttonStyle: false,
    fill: '#409eff',
    textColor: '#ffffff',
    width: '100%',
    height: '100%',
    direction: 'horizontal',
    min: 0
  }
}
