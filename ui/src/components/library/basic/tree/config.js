// A newly placed tree starts with the sample nodes; one the user emptied
// stays empty.
const treeData = [
  {
    id: '1', label: '根节点', icon: '📁',
    children: [
      { id: '1-1', label: '子节点1', icon: '📄', badge: 'New' },
      { id: '1-2', label: '子节点2', icon: '📄' }
    ]
  },
  { id: '2', label: '根节点2', icon: '📁', children: [{ id: '2-1', label: '子节点1', icon: '📄' }] }
]

export default {
  component: 'ov-tree',
  text: '树形框',
  description: '树形框',
  active: true,
  style: 'treestyle',
  icon: '/assets/basic/tree.svg',
  isContainer: false,
  defaultSize: { width: 300, height: 200 },
  setStyle: {
    text: '树形框',
    componentName: '',
    treeData,
    nodeKey: 'id',
    showCheckbox: true,
    checkStrictly: false,
    defaultExpandAll: false,
    defaultExpandedKeys: [],
    defaultCheckedKeys: [],
    currentNodeKey: '',
    showIcon: false,
    showBadge: true,
    indent: 20,
    iconWidth: 16,
    iconHeight: 16,
    expandOnClickNode: true,
    checkOnClickNode: false,
    iconClass: '',
    height: '100%',
    maxHeight: '',
    backgroundColor: '#ffffff',
    textColor: '#374151',
    hoverColor: '#f1f5f9',
    selectedColor: '#e0f2fe',
    showBorder: true,
    borderColor: '#e1e5e9',
    borderRadius: '12px',
    disabled: false,
    enableExternalInteraction: true,
    eventTypes: { nodeClick: true, nodeExpand: true, nodeCollapse: true, checkChange: true, currentChange: true },
    customEventId: ''
  }
}
