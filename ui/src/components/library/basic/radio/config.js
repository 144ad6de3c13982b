export default {
  component: 'ov-radio',
  text: '单选框',
  description: '单选框',
  active: true,
  style: 'radiostyle',
  icon: '/assets/basic/radio.svg',
  defaultSize: { width: 240, height: 32 },
  setStyle: {
    text: '单选框',
    componentName: '',
    groupName: 'radioGroup',
    value: '',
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
    direction: 'horizontal'
  }
}
