export default {
  component: 'ov-listview',
  text: '列表视图',
  description: '列表视图',
  type: '1-1',
  active: true,
  style: 'listviewstyle',
  icon: '/assets/basic/listview.svg',
  isContainer: false,
  defaultSize: { width: 450, height: 250 },
  setStyle: {
    text: '列表视图',
    componentName: '',
    listData: [
      { id: 1, icon: 'Document|#409EFF', name: '项目文档.docx', type: 'Microsoft Word 文档', size: '2.5 MB', date: '今天 14:30', fileType: 'document' },
      { id: 2, icon: 'Picture|#f57c00', name: '设计图.png', type: 'PNG 图像', size: '1.8 MB', date: '今天 12:15', fileType: 'image' }
    ],
    customFields: [
      { key: 'type', label: '类型' },
      { key: 'size', label: '大小' },
      { key: 'date', label: '日期' },
      { key: 'fileType', label: '文件类型' }
    ],
    showIcon: true,
    showType: true,
    showSize: true,
    showDate: true,
    selectable: true,
    multiSelect: false,
    selectedItems: [],
    viewMode: 'detail',
    iconSize: 20,
    itemSpacing: 8,
    width: '100%',
    height: '100%',
    backgroundColor: '',
    itemBackgroundColor: '#ffffff',
    selectedBackgroundColor: '#e3f2fd',
    borderRadius: 8,
    textColor: '#333333',
    secondaryTextColor: '#666666',
    selectedTextColor: '#1976d2',
    iconColor: '#606266',
    selectedIconColor: '#1976d2',
    borderColor: '#e9ecef',
    selectedBorderColor: '#2196f3'
  }
}
