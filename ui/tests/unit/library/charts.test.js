import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick, isProxy } from 'vue'
import BarChart, { barChartData, barChartOptions } from '@/components/library/basic/barchart/index.vue'
import LineChart, { lineChartData, lineChartOptions } from '@/components/library/basic/linechart/index.vue'
import BarEditor from '@/components/library/basic/barchart/editor.vue'
import LineEditor from '@/components/library/basic/linechart/editor.vue'
import barConfig from '@/components/library/basic/barchart/config.js'
import lineConfig from '@/components/library/basic/linechart/config.js'
import { fillBarChartDefaults, barSeriesEntry, newBarSeriesEntry, barSeriesOf } from '@/components/library/basic/barchart/barchartRules.js'
import { fillLineChartDefaults, lineSeriesEntry, newLineSeriesEntry, lineSeriesOf } from '@/components/library/basic/linechart/linechartRules.js'
import { sharedChartOptions, addDataPoint, removeLastDataPoint, chartPicture } from '@/composables/useChartComponent'
import { parseDataText, splitColours, labelRows, removeSeriesEntry } from '@/components/library/shared/chartSeries.js'
// jsdom draws no canvas, so the vue-chartjs charts stand in as components
// that keep what they are given; Chromium tests draw the real ones.
vi.mock('vue-chartjs', async () => {
  const { defineComponent, h } = await import('vue')
  const stand = (type) => defineComponent({
    name: type,
    props: { data: Object, options: Object, updateMode: String },
    setup(props, { expose }) {
      expose({ chart: { update: () => {}, get data() { return props.data }, get options() { return props.options } } })
      return () => h('canvas', { class: `stand-in-${type}` })
    }
  })
  return { Bar: stand('Bar'), Line: stand('Line') }
})

import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle, unmountParts } from './support.js'

let events
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  unmountParts()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const CHARTS = [
  ['bar', BarChart, barConfig, BarEditor],
  ['line', LineChart, lineConfig, LineEditor]
]

describe('chart data builders', () => {
  it('hands Chart.js copies, never the design objects', () => {
    const datas = structuredClone(barConfig.setStyle)
    for (const build of [barChartData, lineChartData]) {
      const built = build(datas)
      built.datasets[0].data.push(1)
      built.labels.push('x')
      expect(built.datasets[0]).not.toBe(datas.datasets[0])
      expect(datas.datasets[0].data).toHaveLength(6)
      expect(datas.labels).toHaveLength(6)
    }
  })

  it('single colour paints every bar; its own colours come back when it is off', () => {
    const datas = { ...structuredClone(barConfig.setStyle), singleColor: true, datasets: [{ data: [1, 2, 3, 4], backgroundColor: 'red', borderColor: 'blue' }] }
    expect(barChartData(datas).datasets[0]).toMatchObject({ backgroundColor: Array(4).fill(datas.singleBackgroundColor), borderColor: Array(4).fill(datas.singleBorderColor) })
    datas.singleColor = false
    expect(barChartData(datas).datasets[0]).toMatchObject({ backgroundColor: 'red', borderColor: 'blue' })
  })

  it.each([
    [3, 5, 3], [0, 5, 5], [0, 0, 1], [undefined, undefined, 1]
  ])('bar border width %s over the series %s gives %s', (chartWide, own, expected) => {
    expect(barChartData({ borderWidth: chartWide, datasets: [{ data: [1], borderWidth: own }] }).datasets[0].borderWidth).toBe(expected)
  })

  it('draws every bar edge for the text false, and rounds only as asked', () => {
    const [series] = barChartData({ borderSkipped: 'false', datasets: [{ data: [1] }] }).datasets
    expect(series).toMatchObject({ borderSkipped: false, borderRadius: 0 })
    expect(barChartData({ borderSkipped: '', borderRadius: 6, datasets: [{ data: [1] }] }).datasets[0]).toMatchObject({ borderSkipped: 'start', borderRadius: 6 })
  })

  it('line series get the default colours, the chart-wide fill and tension (0 kept), and the chart point radii', () => {
    const datas = { tension: 0, fill: true, pointRadius: 0, datasets: [{ data: [1], fill: false, tension: 0.5, pointRadius: 9 }] }
    expect(lineChartData(datas).datasets[0]).toMatchObject({
      borderColor: 'rgb(75, 192, 192)', backgroundColor: 'rgba(75, 192, 192, 0.2)', fill: true, tension: 0, pointRadius: 0, pointHoverRadius: 5, borderWidth: 2
    })
    delete datas.fill
    delete datas.tension
    expect(lineChartData(datas).datasets[0]).toMatchObject({ fill: false, tension: 0.5 })
  })
})

describe('chart option builders', () => {
  it.each([
    [{ animationDuration: 0 }, 1000],
    [{ animationDuration: 400 }, 400],
    [{ enableAnimation: false, animationDuration: 400 }, 0]
  ])('animation of %j lasts %i ms', (datas, duration) => {
    expect(sharedChartOptions(datas).animation.duration).toBe(duration)
  })

  it('shares legend, tooltip, interaction and axes; the line takes nothing of the bar', () => {
    const options = lineChartOptions({ showLegend: false, xAxisTitle: '月份', showGrid: false, gridColor: '' })
    expect(options.plugins).toEqual({ title: { display: false }, legend: { display: false, position: 'top' }, tooltip: { enabled: true, mode: 'index', intersect: false } })
    expect(options.interaction).toEqual({ mode: 'nearest', axis: 'x', intersect: false })
    expect(options.scales.x).toEqual({ display: true, title: { display: true, text: '月份' }, grid: { display: false, color: 'rgba(0, 0, 0, 0.1)' } })
    expect(options).not.toHaveProperty('indexAxis')
    expect(options.scales.y).not.toHaveProperty('stacked')
  })

  it('horizontal bars start the x axis at zero, and stacking covers both axes', () => {
    const options = barChartOptions({ indexAxis: 'y', stacked: true })
    expect(options.indexAxis).toBe('y')
    expect(options.scales.x).toMatchObject({ stacked: true, beginAtZero: true })
    expect(options.scales.y).toMatchObject({ stacked: true })
    expect(options.scales.y).not.toHaveProperty('beginAtZero')
    expect(barChartOptions({}).scales.y.beginAtZero).toBe(true)
    expect(barChartOptions({}).datasets.bar).toEqual({ barPercentage: 0.9, categoryPercentage: 0.8 })
  })
})

describe('chart data methods', () => {
  it.each([
    ['a list to one series drops the rest', [{ data: [1] }], [95, 85], [[1, 95]]],
    ['a list to two series gives one each', [{ data: [1] }, {}], [88, 92], [[1, 88], [92]]],
    ['a single value goes to the first series', [{ data: [1] }, { data: [2] }], 88, [[1, 88], [2]]],
    ['no series takes only the label', [], 5, []]
  ])('addData: %s', (_, datasets, values, expected) => {
    const datas = { labels: ['a'], datasets }
    addDataPoint(datas, 'b', values)
    expect(datas.labels).toEqual(['a', 'b'])
    expect(datas.datasets.map((series) => series.data)).toEqual(expected)
  })

  it('removeLastData drops the last label and value, and does nothing on empty data', () => {
    const datas = { labels: ['a', 'b'], datasets: [{ data: [1, 2] }, { data: [] }] }
    removeLastDataPoint(datas)
    expect(datas).toEqual({ labels: ['a'], datasets: [{ data: [1] }, { data: [] }] })
    const empty = {}
    removeLastDataPoint(empty)
    expect(empty).toEqual({})
  })

  it('no chart yet exports nothing', () => {
    expect(chartPicture(null)).toBeNull()
    expect(chartPicture({})).toBeNull()
  })
})

describe.each(CHARTS)('%s chart', (kind, part, config, editor) => {
  function place(overrides) {
    const datas = newDatas(config, overrides)
    const wrapper = mountPart(part, datas)
    return { datas, wrapper, api: window.OrvaneAPI.getComponent(datas.id) }
  }

  it('gives the chart plain copies and redraws data without animation', async () => {
    const { wrapper, datas } = place()
    const chart = wrapper.findComponent({ name: kind === 'bar' ? 'Bar' : 'Line' })
    expect(chart.props('updateMode')).toBe('none')
    expect(isProxy(chart.props('data').datasets[0])).toBe(false)
    datas.datasets[0].data.push(9)
    await nextTick()
    expect(chart.props('data').datasets[0].data.at(-1)).toBe(9)
    expect(chart.props('data').datasets[0]).not.toBe(datas.datasets[0])
  })

  it('registers with the bridge and answers the shared methods with copies', () => {
    const { api, datas } = place()
    expect(part.name).toBe(`ov-${kind}chart`)
    expect(editor.name).toBe(`${kind}chartstyle`)
    const copy = api.getData()
    copy.datasets[0].data[0] = -1
    copy.labels.push('x')
    expect(datas.datasets[0].data[0]).toBe(65)
    expect(datas.labels).toHaveLength(6)
    const given = { labels: ['q'], datasets: [{ label: 's', data: [1] }] }
    api.setData(given)
    given.datasets[0].data.push(2)
    expect(datas.datasets[0].data).toEqual([1])
    api.setData('nonsense')
    expect(datas.labels).toEqual(['q'])
    api.setLegendPosition('middle')
    api.setLegendPosition(undefined)
    expect(datas.legendPosition).toBe('top')
    api.setLegendPosition('left')
    expect(datas.legendPosition).toBe('left')
    expect(api.exportChart()).toBeNull()
  })

  it('a setData command with labels alone keeps the series, and getData and getTitle answer over the bridge', async () => {
    const { datas } = place()
    command(datas, 'setData', { labels: ['甲', '乙'] })
    command(datas, 'addData', { label: '丙', values: [7] })
    command(datas, 'getData', undefined, 'm-data')
    command(datas, 'setTitle', '销量')
    command(datas, 'getTitle', undefined, 'm-title')
    await settle()
    expect(datas.labels).toEqual(['甲', '乙', '丙'])
    expect(datas.datasets[0].data.at(-1)).toBe(7)
    expect(events.at(-2).data).toMatchObject({ action: 'getData', messageId: 'm-data', result: { labels: ['甲', '乙', '丙'] } })
    expect(events.at(-1).data).toEqual({ action: 'getTitle', messageId: 'm-title', result: '销量' })
  })

  it('shows the title bar only with a title, and the chart takes the whole height without one', async () => {
    const { wrapper, datas } = place({ title: '' })
    expect(wrapper.find('.chart-title').exists()).toBe(false)
    expect(wrapper.find('.chart-wrapper').attributes('style')).toContain('height: 100%')
    datas.title = '销量'
    await nextTick()
    expect(wrapper.find('.chart-title').text()).toBe('销量')
    expect(wrapper.find('.chart-wrapper').attributes('style')).toContain('calc(100% - 30px)')
  })

  it('the editor fills what a stored node lacks and counts its labels and series', () => {
    const datas = newDatas(config, { title: '', animationDuration: 0, labels: undefined, legendPosition: '' })
    const wrapper = mountEditor(editor, datas)
    expect(datas).toMatchObject({ title: config.setStyle.title, animationDuration: 1000, legendPosition: 'top' })
    expect(datas.labels).toEqual(config.setStyle.labels)
    expect(wrapper.text()).toContain('当前标签数量: 6')
    expect(wrapper.text()).toContain('当前系列数量: 1')
  })
})

describe('bar chart host methods', () => {
  it('ignores an index axis outside x and y, and sets the single colours given', () => {
    const datas = newDatas(barConfig)
    mountPart(BarChart, datas)
    const api = window.OrvaneAPI.getComponent(datas.id)
    api.setIndexAxis('z')
    expect(api.getIndexAxis()).toBe('x')
    api.setIndexAxis('y')
    expect(api.getIndexAxis()).toBe('y')
    api.setSingleColor(1, '', '#000')
    expect(datas).toMatchObject({ singleColor: true, singleBackgroundColor: 'rgba(54, 162, 235, 0.2)', singleBorderColor: '#000' })
  })
})

describe('chart editor dialogs', () => {
  it.each([
    ['10, x ,12abc', [10, 0, 12]],
    ['1.5,-2', [1.5, -2]],
    ['', [0]]
  ])('data text %j reads as %j', (text, values) => {
    expect(parseDataText(text)).toEqual(values)
  })

  it('splits colours only at commas between them', () => {
    expect(splitColours('rgba(255,99,132,0.2), #fff ,rgb(1, 2, 3)')).toEqual(['rgba(255,99,132,0.2)', '#fff', 'rgb(1, 2, 3)'])
  })

  it('a default bar series opened and saved unchanged keeps its six colour pairs', () => {
    const [series] = structuredClone(barConfig.setStyle.datasets)
    const saved = barSeriesOf(barSeriesEntry(series), { borderWidth: 1 })
    expect(saved).toEqual(series)
  })

  it('a new bar series without custom colours fills a colour per value', () => {
    const entry = newBarSeriesEntry(2)
    expect(entry.label).toBe('数据系列2')
    expect(entry.singleBackgroundColor).toMatch(/^rgba\(\d{1,3}, \d{1,3}, \d{1,3}, 0\.2\)$/)
    const saved = barSeriesOf({ ...entry, dataStr: '1,2,3' }, { borderWidth: 0 })
    expect(saved).toMatchObject({ data: [1, 2, 3], borderWidth: 1, backgroundColor: Array(3).fill(entry.singleBackgroundColor) })
  })

  it('a line series saved with tension 0 keeps it, and missing tension becomes 0.1', () => {
    expect(lineSeriesOf({ ...lineSeriesEntry({ label: 'a', data: [1, 2], tension: 0 }) }).tension).toBe(0)
    expect(lineSeriesOf({ label: 'a', dataStr: '3' })).toEqual({ label: 'a', data: [3], borderColor: undefined, backgroundColor: undefined, fill: false, tension: 0.1 })
    expect(newLineSeriesEntry(1)).toMatchObject({ label: '数据系列1', dataStr: '0,0,0,0,0,0', fill: false, tension: 0.1 })
  })

  it('removing the only series leaves one new series in its place', () => {
    const entries = [{ label: 'only' }]
    removeSeriesEntry(entries, 0, newBarSeriesEntry)
    expect(entries).toHaveLength(1)
    expect(entries[0]).toMatchObject({ label: '数据系列1', data: [0, 0, 0, 0, 0, 0] })
  })

  it('label rows number from 1', () => {
    expect(labelRows(['a', 'b'])).toEqual([{ index: 1, label: 'a' }, { index: 2, label: 'b' }])
  })

  it('fills the editors\' keys: bar border width 1, line border width 2 when 0', () => {
    const bar = {}
    fillBarChartDefaults(bar)
    expect(bar).toMatchObject({ borderWidth: 1, borderRadius: 0, borderSkipped: 'start', indexAxis: 'x', stacked: false })
    const line = { borderWidth: 0, tension: 0 }
    fillLineChartDefaults(line)
    expect(line).toMatchObject({ borderWidth: 2, tension: 0, pointRadius: 3 })
  })

  it('the label dialog saves its rows as the labels', async () => {
    const datas = newDatas(lineConfig)
    const wrapper = mountEditor(LineEditor, datas)
    await wrapper.findAll('button').find((button) => button.text() === '编辑标签').trigger('click')
    await nextTick()
    const dialog = document.querySelector('.el-dialog')
    const buttons = [...dialog.querySelectorAll('button')]
    buttons.find((button) => button.textContent.trim() === '添加标签').click()
    await nextTick()
    buttons.find((button) => button.textContent.trim() === '保存').click()
    await nextTick()
    expect(datas.labels).toEqual([...lineConfig.setStyle.labels, '标签7'])
  })
})
