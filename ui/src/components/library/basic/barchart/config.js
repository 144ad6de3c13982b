const BAR_COLOURS = [[255, 99, 132], [255, 159, 64], [255, 205, 86], [75, 192, 192], [54, 162, 235], [153, 102, 255]]

export default {
  component: 'ov-barchart',
  text: '柱状图',
  description: '基于Chart.js的交互式柱状图组件',
  active: true,
  style: 'barchartstyle',
  icon: './assets/basic/barchart.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 400, height: 300 },
  setStyle: {
    componentName: '',
    title: '柱状图',
    showTitle: true,
    labels: ['一月', '二月', '三月', '四月', '五月', '六月'],
    datasets: [
      {
        label: '数据系列1',
        data: [65, 59, 80, 81, 56, 55],
        backgroundColor: BAR_COLOURS.map(([r, g, b]) => `rgba(${r}, ${g}, ${b}, 0.2)`),
        borderColor: BAR_COLOURS.map(([r, g, b]) => `rgb(${r}, ${g}, ${b})`),
        borderWidth: 1
      }
    ],
    responsive: true,
    maintainAspectRatio: false,
    indexAxis: 'x',
    stacked: false,
    showXAxis: true,
    showYAxis: true,
    xAxisTitle: '',
    yAxisTitle: '',
    beginAtZero: true,
    showLegend: true,
    legendPosition: 'top',
    showGrid: true,
    gridColor: 'rgba(0, 0, 0, 0.1)',
    enableAnimation: true,
    animationDuration: 1000,
    barPercentage: 0.9,
    categoryPercentage: 0.8,
    borderWidth: 1,
    borderRadius: 0,
    borderSkipped: 'start',
    singleColor: false,
    singleBackgroundColor: 'rgba(54, 162, 235, 0.2)',
    singleBorderColor: 'rgb(54, 162, 235)'
  }
}
