export default {
  component: 'ov-row',
  text: '容器',
  description: '容器',
  active: true,
  style: 'rowstyle',
  icon: '/assets/basic/row.svg',
  isServiceComponent: false,
  isContainer: true,
  defaultSize: { width: 400, height: 200 },
  setStyle: {
    text: '容器',
    componentName: '',
    width: '100%',
    height: '100%',
    containerMode: 'component',
    targetCanvasId: '',
    targetPageName: '',
    showBorder: false,
    borderColor: '#DCDFE6',
    borderWidth: 1,
    borderStyle: 'solid',
    borderRadius: 4,
    backgroundColor: ''
  }
}
