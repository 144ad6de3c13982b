// The bar chart editor's fill-ins and its series dialog's reading and writing.
import { deepClone } from '@/utils/deepClone.js'
import config from './config.js'
import { fillAbsent, fillEmpty } from '../../shared/fillAbsent.js'
import { joinData, parseDataText, splitColours, randomColourPair } from '../../shared/chartSeries.js'

const FILL_EMPTY = {
  title: '柱状图', indexAxis: 'x', legendPosition: 'top', gridColor: 'rgba(0, 0, 0, 0.1)', borderSkipped: 'start',
  singleBackgroundColor: 'rgba(54, 162, 235, 0.2)', singleBorderColor: 'rgb(54, 162, 235)', animationDuration: 1000
}
const FILL_ABSENT = {
  showTitle: true, stacked: false, showLegend: true, showXAxis: true, showYAxis: true, beginAtZero: true, showGrid: true,
  barPercentage: 0.9, categoryPercentage: 0.8, borderWidth: 1, borderRadius: 0, singleColor: false, enableAnimation: true
}

export function fillBarChartDefaults(datas) {
  fillAbsent(datas, { labels: config.setStyle.labels, datasets: config.setStyle.datasets, ...FILL_ABSENT })
  fillEmpty(datas, FILL_EMPTY)
}

const firstColour = (colour) => (Array.isArray(colour) ? colour[0] ?? '' : colour ?? '')
const colourText = (colour) => (Array.isArray(colour) ? colour.join(', ') : colour ?? '')

export const barSeriesEntry = (series) => ({
  ...deepClone(series),
  dataStr: joinData(series.data),
  useCustomColors: Array.isArray(series.backgroundColor) && series.backgroundColor.length > 1,
  singleBackgroundColor: firstColour(series.backgroundColor),
  singleBorderColor: firstColour(series.borderColor),
  backgroundColorStr: colourText(series.backgroundColor),
  borderColorStr: colourText(series.borderColor)
})

export function newBarSeriesEntry(position) {
  const { fill, line } = randomColourPair()
  return {
    label: `数据系列${position}`, data: [0, 0, 0, 0, 0, 0], dataStr: '0,0,0,0,0,0', useCustomColors: false,
    singleBackgroundColor: fill, singleBorderColor: line, backgroundColorStr: '', borderColorStr: ''
  }
}

export function barSeriesOf(entry, datas) {
  const data = parseDataText(entry.dataStr)
  const custom = entry.useCustomColors && entry.backgroundColorStr && entry.borderColorStr
  return {
    label: entry.label,
    data,
    borderWidth: datas.borderWidth || 1,
    backgroundColor: custom ? splitColours(entry.backgroundColorStr) : data.map(() => entry.singleBackgroundColor),
    borderColor: custom ? splitColours(entry.borderColorStr) : data.map(() => entry.singleBorderColor)
  }
}
