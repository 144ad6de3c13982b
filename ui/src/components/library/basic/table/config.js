const columns = [
  ['date', '日期', 100],
  ['name', '姓名', 100],
  ['address', '班级', 150]
].map(([key, title, width]) => ({ key, dataKey: key, title, width, sortable: true, align: 'left', fixed: false }))

const two = (n) => String(n).padStart(2, '0')
const data = Array.from({ length: 50 }, (_, i) => ({
  id: `row-${i}`,
  date: `2023-05-${two((i % 30) + 1)}`,
  name: `用户${i + 1}`,
  address: `${(i % 6) + 1}年级${(i % 10) + 1}班`,
  checked: false
}))

export default {
  component: 'ov-table',
  text: '虚拟化表格',
  description: '虚拟化表格',
  active: true,
  style: 'tablestyle',
  icon: '/assets/basic/table.svg',
  isContainer: false,
  defaultSize: { width: 550, height: 300 },
  setStyle: {
    text: '虚拟化表格',
    componentName: '',
    showIndex: false,
    showSelection: true,
    selectionWidth: 50,
    enableSelectAll: true,
    selectMode: 'multiple',
    fixed: false,
    width: '100%',
    height: '100%',
    headerHeight: 50,
    rowHeight: 50,
    estimatedRowHeight: 50,
    scrollbarAlwaysOn: true,
    showToolbar: true,
    showSearch: true,
    showRefresh: true,
    showAdd: true,
    showDelete: true,
    showClear: true,
    showOperationColumn: false,
    operationColumnWidth: 190,
    operationColumnLabel: '操作',
    operationButtons: ['查看', '编辑', '删除'],
    showPagination: true,
    pageSize: 10,
    currentPage: 1,
    pageSizes: [5, 10, 20, 50, 100],
    paginationLayout: 'total, sizes, prev, pager, next, jumper',
    small: true,
    background: true,
    hideOnSinglePage: false,
    enableLocalSort: true,
    localSortThreshold: 1000,
    columns,
    data
  }
}
