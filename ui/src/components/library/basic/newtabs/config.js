const tab = (id, label, active = false) => ({ id, label, active })

export default {
  component: 'ov-newtabs',
  text: '增强Tabs',
  description: '增强Tabs',
  active: true,
  style: 'newtabsstyle',
  icon: '/assets/basic/tabs.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 380, height: 50 },
  setStyle: {
    text: '增强Tabs',
    componentName: '',
    tabsData: [tab('tab1', '精选', true), tab('tab2', '歌单广场'), tab('tab3', '排行榜'), tab('tab4', '歌手')],
    activeTab: 'tab1',
    tabsStyle: 'underline',
    position: 'top',
    size: 'default',
    normalColor: '#595959',
    activeColor: '#ff4d4f',
    backgroundColor: '#ffffff',
    disabled: false,
    animated: true
  }
}
