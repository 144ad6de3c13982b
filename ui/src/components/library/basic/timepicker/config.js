export default {
  component: 'ov-timepicker',
  text: '时间选择器',
  description: '用于选择时间的组件',
  active: true,
  style: 'timepickerstyle',
  icon: '/assets/basic/timepicker.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 200, height: 32 },
  setStyle: {
    text: '时间选择器',
    componentName: '',
    placeholder: '请选择时间',
    format: 'HH:mm:ss',
    arrowControl: false,
    isRange: false,
    rangeSeparator: '-',
    startPlaceholder: '开始时间',
    endPlaceholder: '结束时间',
    disabled: false,
    readonly: false,
    editable: true,
    clearable: true,
    size: 'default',
    defaultValue: ''
  }
}
