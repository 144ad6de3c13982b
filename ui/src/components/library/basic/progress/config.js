export const DEFAULT_STOPS = [
  { color: '#f56c6c', percentage: 20 },
  { color: '#e6a23c', percentage: 40 },
  { color: '#5cb87a', percentage: 60 },
  { color: '#1989fa', percentage: 80 },
  { color: '#6f7ad3', percentage: 100 }
]

export default {
  component: 'ov-progress',
  text: '进度条',
  description: '进度条组件',
  active: true,
  style: 'progressstyle',
  icon: '/assets/basic/progress.svg',
  defaultSize: { width: 300, height: 32 },
  setStyle: {
    text: '进度条',
    componentName: '',
    percentage: 50,
    type: 'line',
    status: '',
    showText: true,
    strokeWidth: 6,
    textInside: false,
    strokeLinecap: 'round',
    width: 126,
    useCustomColor: false,
    color: '#409EFF',
    colorType: 'single',
    gradientColors: DEFAULT_STOPS,
    indeterminate: false,
    duration: 3,
    striped: false,
    stripedFlow: false,
    useCustomFormat: false,
    customFormatText: '',
    useCustomSize: false,
    customWidth: '100%',
    customHeight: 'auto',
    enableEvents: true,
    eventTypes: { change: true }
  }
}
