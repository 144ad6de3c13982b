export default {
  component: 'ov-image',
  text: '图片框',
  description: '图片框组件',
  type: '1-1',
  active: true,
  style: 'imagestyle',
  icon: '/assets/basic/image.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 150, height: 150 },
  setStyle: {
    text: '图片框',
    componentName: '',
    imageSrc: '',
    alt: '图片',
    fit: 'cover',
    objectPosition: 'center',
    showLoading: true,
    showError: true,
    lazy: false,
    width: '100%',
    height: '100%',
    borderRadius: '0px',
    disabled: false,
    errorSrc: '',
    loadingSrc: ''
  }
}
