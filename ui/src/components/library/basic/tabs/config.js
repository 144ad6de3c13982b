const tab = (label, name) => ({
  label,
  name,
  content: `${label}内容区域`,
  disabled: false,
  closable: false,
  lazy: false,
  showIcon: false,
  iconUrl: '',
  iconWidth: 16,
  iconHeight: 16
})

export default {
  component: 'ov-tabs',
  text: '标签页',
  description: '标签页',
  active: true,
  style: 'tabsstyle',
  icon: '/assets/basic/tabs.svg',
  isContainer: true,
  defaultSize: { width: 400, height: 200 },
  setStyle: {
    text: '标签页',
    componentName: '',
    type: '',
    tabPosition: 'top',
    stretch: false,
    closable: false,
    tabItems: [tab('用户管理', '1'), tab('配置管理', '2'), tab('角色管理', '3')],
    defaultActive: '1',
    enableExternalInteraction: true,
    eventTypes: { tabClick: true, tabChange: true, tabRemove: true },
    customEventId: ''
  }
}
