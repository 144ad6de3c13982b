// What the bar and line charts share: the title bar, the options both charts
// take, the data methods and the one redraw path. Exported projects ship this
// file beside the bridge, so the charts' run-time parts may rely on it.
import { computed, nextTick } from 'vue'
import { useComponentBridge, forwardActions, answerActions } from './useComponentBridge'

export const LEGEND_POSITIONS = Object.freeze(['top', 'bottom', 'left', 'right'])
export const DEFAULT_GRID_COLOR = 'rgba(0, 0, 0, 0.1)'

// Chart.js keeps and changes what it is given, so it gets plain copies and
// never the design's own reactive objects.
export const plainCopy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)))

export const listOr = (value) => (Array.isArray(value) ? value : [])

// The first of the values that is neither 0 nor missing.
export const firstSet = (...values) => values.find((value) => value !== undefined && value !== null && value !== 0 && value !== '')

function axisOptions(datas, axis) {
  const title = axis === 'x' ? datas.xAxisTitle : datas.yAxisTitle
  return {
    display: (axis === 'x' ? datas.showXAxis : datas.showYAxis) !== false,
    title: { display: Boolean(title), text: title || '' },
    grid: { display: datas.showGrid !== false, color: datas.gridColor || DEFAULT_GRID_COLOR }
  }
}

export function sharedChartOptions(datas) {
  return {
    responsive: datas.responsive !== false,
    maintainAspectRatio: datas.maintainAspectRatio ?? false,
    plugins: {
      title: { display: false },
      legend: { display: datas.showLegend !== false, position: datas.legendPosition || 'top' },
      tooltip: { enabled: true, mode: 'index', intersect: false }
    },
    animation: { duration: datas.enableAnimation === false ? 0 : firstSet(datas.animationDuration) ?? 1000 },
    interaction: { mode: 'nearest', axis: 'x', intersect: false },
    scales: { x: axisOptions(datas, 'x'), y: axisOptions(datas, 'y') }
  }
}

// One label more; a list of values gives one to each series in order, a
// single value goes to the first series. Series are not padded.
export function addDataPoint(datas, label, values) {
  if (!Array.isArray(datas.labels)) datas.labels = []
  if (!Array.isArray(datas.datasets)) datas.datasets = []
  datas.labels.push(label)
  const append = (series, value) => {
    if (!Array.isArray(series.data)) series.data = []
    series.data.push(value)
  }
  if (Array.isArray(values)) {
    values.forEach((value, i) => { if (datas.datasets[i]) append(datas.datasets[i], value) })
  } else if (datas.datasets[0]) {
    append(datas.datasets[0], values)
  }
}

export function removeLastDataPoint(datas) {
  if (Array.isArray(datas.labels) && datas.labels.length) datas.labels.pop()
  for (const series of listOr(datas.datasets)) {
    if (Array.isArray(series.data) && series.data.length) series.data.pop()
  }
}

const IMAGE_TYPES = { jpg: 'image/jpeg', jpeg: 'image/jpeg' }

// A picture of the chart as a data URL. A JPEG has no transparency, so the
// chart is laid on white first rather than on black.
export function chartPicture(chart, format = 'png') {
  if (!chart?.canvas) return null
  const type = IMAGE_TYPES[String(format).toLowerCase()] ?? `image/${format}`
  if (type !== 'image/jpeg') return chart.toBase64Image(type, 1)
  const canvas = document.createElement('canvas')
  canvas.width = chart.canvas.width
  canvas.height = chart.canvas.height
  const context = canvas.getContext('2d')
  context.fillStyle = '#ffffff'
  context.fillRect(0, 0, canvas.width, canvas.height)
  context.drawImage(chart.canvas, 0, 0)
  return canvas.toDataURL(type, 1)
}

// `chartRef` holds the vue-chartjs component, whose `chart` is the live
// chart. Data and option changes reach the chart through the two computed
// values alone: vue-chartjs redraws once per tick when either is new.
// `actions` and `answers` name the chart's own host methods that command
// messages reach: the first answer nothing, the second answer their result;
// `messages` holds the chart's own message actions.
export function useChartComponent({ datas, rootRef, chartRef, buildData, buildOptions, callbacks = {}, actions = [], answers = [], messages = {} }) {
  const chartData = computed(() => buildData(datas))
  const chartOptions = computed(() => buildOptions(datas))
  const showTitleBar = computed(() => datas.showTitle !== false && Boolean(datas.title))
  const wrapperStyle = computed(() => ({ width: '100%', height: showTitleBar.value ? 'calc(100% - 30px)' : '100%' }))
  const liveChart = () => chartRef.value?.chart ?? null

  const shared = {
    setData: (data) => {
      if (!data || typeof data !== 'object') return
      if (Array.isArray(data.labels)) datas.labels = [...data.labels]
      if (Array.isArray(data.datasets)) datas.datasets = plainCopy(data.datasets)
    },
    getData: () => ({ labels: [...listOr(datas.labels)], datasets: plainCopy(listOr(datas.datasets)) }),
    addData: (label, values) => addDataPoint(datas, label, values),
    removeLastData: () => removeLastDataPoint(datas),
    clearData: () => {
      datas.labels = []
      for (const series of listOr(datas.datasets)) series.data = []
    },
    setTitle: (title) => { datas.title = title },
    getTitle: () => datas.title || '',
    showTitle: (show) => { datas.showTitle = Boolean(show) },
    showLegend: (show) => { datas.showLegend = Boolean(show) },
    setLegendPosition: (position) => { if (LEGEND_POSITIONS.includes(position)) datas.legendPosition = position },
    updateChart: () => nextTick(() => liveChart()?.update()),
    // The charts carry no zoom or pan, so there is never a zoom to undo.
    resetZoom: () => {},
    exportChart: (format = 'png') => chartPicture(liveChart(), format)
  }
  const messageCallbacks = {
    ...forwardActions(['setData', 'removeLastData', 'clearData', 'setTitle', 'showTitle', 'showLegend', 'setLegendPosition', 'updateChart', 'resetZoom', ...actions]),
    ...answerActions(['getTitle', 'exportChart', ...answers]),
    addData: (message, calls) => {
      const data = message?.data ?? {}
      calls.addData(data.label, data.values)
    },
    ...messages
  }
  useComponentBridge({ datas, componentRef: rootRef, config: { callbacks: { ...shared, ...callbacks }, messageCallbacks } })

  return { chartData, chartOptions, showTitleBar, wrapperStyle }
}
