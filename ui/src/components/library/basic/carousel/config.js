const slide = (n) => ({ id: String(n), imageUrl: '', alt: `轮播图片 ${n}`, linkUrl: '', linkTarget: '_blank', title: '' })

export default {
  component: 'ov-carousel',
  text: '轮播图',
  description: '轮播图组件',
  type: '1-1',
  active: true,
  style: 'carouselstyle',
  icon: '/assets/basic/carousel.svg',
  defaultSize: { width: 470, height: 250 },
  setStyle: {
    text: '轮播图',
    componentName: '',
    carouselItems: [slide(1), slide(2), slide(3)],
    height: '300px',
    initialIndex: 0,
    autoplay: true,
    interval: 3000,
    pauseOnHover: true,
    trigger: 'hover',
    loop: true,
    type: '',
    direction: 'horizontal',
    arrow: 'hover',
    indicatorPosition: '',
    motionBlur: false,
    cardScale: 0.83,
    borderRadius: '4px',
    boxShadow: '0 2px 12px rgba(0, 0, 0, 0.1)'
  }
}
