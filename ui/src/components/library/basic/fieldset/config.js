export default {
  component: 'ov-fieldset',
  text: '分组框',
  description: '分组框组件',
  type: '1-1',
  active: true,
  style: 'fieldsetstyle',
  icon: '/assets/basic/fieldset.svg',
  isServiceComponent: false,
  isContainer: true,
  defaultSize: { width: 300, height: 200 },
  setStyle: {
    text: '分组框',
    componentName: '',
    labelText: '分组框',
    labelPosition: 'top-left',
    labelColor: '#303133',
    labelBackground: '#FFFFFF',
    labelFontSize: 14,
    borderColor: '#DCDFE6',
    borderWidth: 1,
    borderStyle: 'solid',
    borderRadius: 4,
    backgroundColor: '#FFFFFF',
    padding: '16px'
  }
}
