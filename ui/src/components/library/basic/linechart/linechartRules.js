// The line chart editor's fill-ins and its series dialog's reading and writing.
import { deepClone } from '@/utils/deepClone.js'
import config from './config.js'
import { fillAbsent, fillEmpty } from '../../shared/fillAbsent.js'
import { joinData, parseDataText, randomColourPair } from '../../shared/chartSeries.js'

const FILL_EMPTY = { title: '折线图', legendPosition: 'top', gridColor: 'rgba(0, 0, 0, 0.1)', borderWidth: 2, animationDuration: 1000 }
const FILL_ABSENT = {
  showTitle: true, showLegend: true, showXAxis: true, showYAxis: true, showGrid: true,
  pointRadius: 3, pointHoverRadius: 5, tension: 0.1, fill: false, enableAnimation: true
}

export function fillLineChartDefaults(datas) {
  fillAbsent(datas, { labels: config.setStyle.labels, datasets: config.setStyle.datasets, ...FILL_ABSENT })
  fillEmpty(datas, FILL_EMPTY)
}

export const lineSeriesEntry = (series) => ({ ...deepClone(series), dataStr: joinData(series.data) })

export function newLineSeriesEntry(position) {
  const { fill, line } = randomColourPair()
  return {
    label: `数据系列${position}`, data: [0, 0, 0, 0, 0, 0], dataStr: '0,0,0,0,0,0',
    borderColor: line, backgroundColor: fill, fill: false, tension: 0.1
  }
}

// A tension of 0 is a straight line the user chose, and stays 0.
export const lineSeriesOf = (entry) => ({
  label: entry.label,
  data: parseDataText(entry.dataStr),
  borderColor: entry.borderColor,
  backgroundColor: entry.backgroundColor,
  fill: entry.fill ?? false,
  tension: entry.tension ?? 0.1
})
