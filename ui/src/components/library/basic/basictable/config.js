const column = (prop, label, width, type, more = {}) => ({
  prop, label, width, type, sortable: false, align: 'left', headerAlign: 'left', fixed: false, resizable: true, showOverflowTooltip: true, config: {}, ...more
})
const centred = { align: 'center', headerAlign: 'center' }

const people = [['张三', 25, 'zhangsan', 'active'], ['李四', 30, 'lisi', 'inactive'], ['王五', 28, 'wangwu', 'pending'], ['赵六', 35, 'zhaoliu', 'active'], ['钱七', 22, 'qianqi', 'active']]

export default {
  component: 'ov-basictable',
  text: '基础表格',
  description: '基础表格组件，支持自定义列类型、工具栏和分页',
  active: true,
  style: 'basictablestyle',
  icon: '/assets/basic/table.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 600, height: 400 },
  setStyle: {
    text: '基础表格',
    componentName: '',
    width: '100%',
    height: '100%',
    border: true,
    stripe: true,
    size: 'default',
    fit: true,
    highlightCurrentRow: true,
    showHeader: true,
    showOverflowTooltip: true,
    emptyText: '暂无数据',
    selectionType: 'none',
    reserveSelection: false,
    showToolbar: true,
    toolbarPosition: 'top',
    showSearch: true,
    searchPlaceholder: '请输入搜索关键词',
    showRefresh: true,
    showAdd: true,
    showDelete: true,
    showExport: true,
    showPagination: true,
    pageSize: 10,
    currentPage: 1,
    pageSizes: [5, 10, 20, 50],
    paginationLayout: 'total, sizes, prev, pager, next, jumper',
    paginationSize: 'small',
    paginationBackground: true,
    hideOnSinglePage: false,
    columns: [
      column('name', '姓名', 120, 'text', { sortable: true }),
      column('age', '年龄', 80, 'text', { sortable: true, ...centred }),
      column('email', '邮箱', 200, 'input', { config: { type: 'email', placeholder: '请输入邮箱' } }),
      column('status', '状态', 100, 'tag', {
        ...centred,
        showOverflowTooltip: false,
        config: { tagMapping: { active: { type: 'success', text: '激活' }, inactive: { type: 'danger', text: '禁用' }, pending: { type: 'warning', text: '待审核' } } }
      }),
      column('actions', '操作', 150, 'button', {
        ...centred,
        resizable: false,
        showOverflowTooltip: false,
        config: { buttons: [{ text: '编辑', type: 'primary', size: 'small', action: 'edit' }, { text: '删除', type: 'danger', size: 'small', action: 'delete' }] }
      })
    ],
    // Sample addresses stay on a local domain: the program works offline.
    data: people.map(([name, age, mail, status], i) => ({ id: i + 1, name, age, email: `${mail}@example.local`, status, actions: '' }))
  }
}
