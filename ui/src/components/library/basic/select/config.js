export default {
  component: 'ov-select',
  text: '下拉选择框',
  description: '下拉选择框',
  active: true,
  style: 'selectstyle',
  icon: '/assets/basic/select.svg',
  defaultSize: { width: 200, height: 32 },
  setStyle: {
    text: '下拉选择框',
    componentName: '',
    value: '',
    placeholder: '请选择',
    multiple: false,
    disabled: false,
    clearable: true,
    collapseTags: false,
    filterable: false,
    allowCreate: false,
    width: '100%',
    options: [
      { label: '选项1', value: '1' },
      { label: '选项2', value: '2' },
      { label: '选项3', value: '3' }
    ]
  }
}
