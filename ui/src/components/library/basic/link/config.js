export const DEFAULT_HREF = 'https://www.example.com'
export const EXAMPLE_HREF = 'https://www.example.com/page'

export default {
  component: 'ov-link',
  text: '超链接',
  description: '超链接组件，点击跳转网址',
  active: true,
  style: 'linkstyle',
  icon: '/assets/basic/link.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 120, height: 32 },
  setStyle: {
    componentName: '',
    text: '超链接',
    linkText: '点击这里',
    href: DEFAULT_HREF,
    target: '_blank',
    disabled: false,
    textColor: '#409EFF',
    hoverColor: '#66b1ff',
    fontSize: '14px',
    underline: false,
    width: '100%',
    height: '100%'
  }
}
