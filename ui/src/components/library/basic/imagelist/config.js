// The sample pictures are drawn here rather than fetched, so a new list shows
// them without a network, in the designer and in exported projects alike.
const SAMPLE_LANDSCAPE = "data:image/svg+xml;charset=utf-8,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='200'%20height='200'%20viewBox='0%200%20200%20200'%3E%3Crect%20width='200'%20height='200'%20fill='%23bfe3f5'/%3E%3Ccircle%20cx='150'%20cy='50'%20r='22'%20fill='%23f7c948'/%3E%3Cpath%20d='M0%20170%20L60%20100%20L110%20150%20L150%20115%20L200%20165%20L200%20200%20L0%20200Z'%20fill='%234a9d5b'/%3E%3C/svg%3E"
const SAMPLE_CITY = "data:image/svg+xml;charset=utf-8,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='200'%20height='200'%20viewBox='0%200%20200%20200'%3E%3Crect%20width='200'%20height='200'%20fill='%231d2540'/%3E%3Cpath%20d='M20%20200%20V120%20H50%20V200%20M60%20200%20V90%20H95%20V200%20M105%20200%20V130%20H135%20V200%20M145%20200%20V70%20H180%20V200'%20fill='%233b4a75'/%3E%3Ccircle%20cx='40'%20cy='40'%20r='12'%20fill='%23f3efd2'/%3E%3C/svg%3E"
const SAMPLE_FLOWER = "data:image/svg+xml;charset=utf-8,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='200'%20height='200'%20viewBox='0%200%20200%20200'%3E%3Crect%20width='200'%20height='200'%20fill='%23fdeef2'/%3E%3Cg%20fill='%23e86a92'%3E%3Ccircle%20cx='100'%20cy='70'%20r='28'/%3E%3Ccircle%20cx='70'%20cy='100'%20r='28'/%3E%3Ccircle%20cx='130'%20cy='100'%20r='28'/%3E%3Ccircle%20cx='100'%20cy='128'%20r='28'/%3E%3C/g%3E%3Ccircle%20cx='100'%20cy='100'%20r='16'%20fill='%23f7c948'/%3E%3C/svg%3E"

export default {
  component: 'ov-imagelist',
  text: '图片列表框',
  description: '支持多种模板的图片列表展示组件',
  type: '1-1',
  active: true,
  style: 'imageliststyle',
  icon: '/assets/basic/imagelist.svg',
  isContainer: false,
  defaultSize: { width: 600, height: 400 },
  setStyle: {
    text: '图片列表框',
    componentName: '',
    items: [
      { id: 1, title: '美丽风景', description: '这是一张美丽的风景图片', image: SAMPLE_LANDSCAPE, price: '￥99.00', rating: 4.5, reviews: 128, tags: ['风景', '自然'], author: '摄影师小王', date: '2024-01-15', size: '2.5MB' },
      { id: 2, title: '城市夜景', description: '繁华都市的夜晚景色', image: SAMPLE_CITY, price: '￥129.00', rating: 4.8, reviews: 256, tags: ['城市', '夜景'], author: '城市摄影师', date: '2024-01-16', size: '3.2MB' },
      { id: 3, title: '花卉特写', description: '精美的花卉微距摄影', image: SAMPLE_FLOWER, price: '￥79.00', rating: 4.2, reviews: 89, tags: ['花卉', '微距'], author: '花卉爱好者', date: '2024-01-17', size: '1.8MB' }
    ],
    template: 'basic',
    customTemplate: '',
    layout: 'grid',
    columns: 'auto',
    gap: 16,
    alignContent: 'start',
    alignItems: 'start',
    imageWidth: 200,
    imageHeight: 200,
    imageObjectFit: 'cover',
    itemWidth: '200px',
    itemHeight: '200px',
    showTitle: true,
    showDescription: true,
    showPrice: false,
    showRating: false,
    showTags: false,
    showAuthor: false,
    showDate: false,
    showSize: false,
    clickable: true,
    selectable: false,
    multiSelect: false,
    selectedItems: [],
    width: '100%',
    height: '100%',
    backgroundColor: '',
    itemBackgroundColor: '#ffffff',
    selectedBackgroundColor: '#e3f2fd',
    borderRadius: 8,
    shadow: 'hover',
    titleColor: '#333333',
    descriptionColor: '#666666',
    priceColor: '#e53e3e',
    tagColor: '#1976d2',
    responsive: true,
    breakpoints: { xs: { columns: 1 }, sm: { columns: 2 }, md: { columns: 3 }, lg: { columns: 4 } }
  }
}
