export default {
  component: 'ov-linechart',
  text: '折线图',
  description: '基于Chart.js的交互式折线图组件',
  active: true,
  style: 'linechartstyle',
  icon: './assets/basic/linechart.svg',
  isServiceComponent: false,
  isContainer: false,
  defaultSize: { width: 400, height: 300 },
  setStyle: {
    componentName: '',
    title: '折线图',
    showTitle: true,
    labels: ['一月', '二月', '三月', '四月', '五月', '六月'],
    datasets: [
      {
        label: '数据系列1',
        data: [65, 59, 80, 81, 56, 55],
        borderColor: 'rgb(75, 192, 192)',
        backgroundColor: 'rgba(75, 192, 192, 0.2)',
        fill: false,
        tension: 0.1
      }
    ],
    responsive: true,
    maintainAspectRatio: false,
    showXAxis: true,
    showYAxis: true,
    xAxisTitle: '',
    yAxisTitle: '',
    showLegend: true,
    legendPosition: 'top',
    showGrid: true,
    gridColor: 'rgba(0, 0, 0, 0.1)',
    enableAnimation: true,
    animationDuration: 1000,
    pointRadius: 3,
    pointHoverRadius: 5,
    borderWidth: 2,
    fill: false,
    tension: 0.1
  }
}
