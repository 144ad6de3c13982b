import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import ElementPlus, { ElMessage } from 'element-plus'
import { useDesignStore } from '@/stores/designStore.js'
import MultiSelectToolbar from '@/components/canvas/MultiSelectToolbar/MultiSelectToolbar.vue'

let store
let wrapper

const ALIGN_AND_SIZE = ['left', 'centerX', 'right', 'top', 'centerY', 'bottom', 'width', 'height', 'both']
const DISTRIBUTE = ['horizontal', 'vertical']

beforeEach(() => {
  const pinia = createPinia()
  setActivePinia(pinia)
  store = useDesignStore()
  for (const method of ['log', 'warn', 'debug']) vi.spyOn(console, method).mockImplementation(() => {})
  vi.spyOn(ElMessage, 'success').mockImplementation(() => {})
  vi.spyOn(ElMessage, 'error').mockImplementation(() => {})
  wrapper = mount(MultiSelectToolbar, { global: { plugins: [ElementPlus, pinia] }, attachTo: document.body })
})

afterEach(() => {
  wrapper.unmount()
  vi.restoreAllMocks()
})

function place(...ids) {
  ids.forEach((id, i) => store.addComponent({ id, type: 'ov-button', style: { left: `${i * 100 + 40}px`, top: '20px', width: '50px', height: '30px' }, props: { datas: {} } }))
}

function select(...ids) {
  store.selectComponent(null)
  store.clearMultiSelection()
  if (ids.length === 1) store.toggleComponentSelection(ids[0], false)
  else for (const id of ids) store.toggleComponentSelection(id, true)
}

const buttonFor = (mode) => wrapper.find(`button[data-mode="${mode}"]`)
const enabled = (modes) => modes.filter((m) => !buttonFor(m).element.disabled)

describe('enabled buttons follow the selection', () => {
  it.each([
    ['nothing', [], [], []],
    ['the canvas', ['canvas'], ALIGN_AND_SIZE, []],
    ['one component', ['a'], ALIGN_AND_SIZE, []],
    ['two components', ['a', 'b'], ALIGN_AND_SIZE, DISTRIBUTE],
    ['three components', ['a', 'b', 'c'], ALIGN_AND_SIZE, DISTRIBUTE]
  ])('with %s selected', async (_, selection, alignAndSize, distribute) => {
    place('a', 'b', 'c')
    select(...selection)
    await nextTick()
    expect(enabled(ALIGN_AND_SIZE)).toEqual(alignAndSize)
    expect(enabled(DISTRIBUTE)).toEqual(distribute)
  })
})

const tooltipOf = async (mode) => {
  await buttonFor(mode).trigger('mouseenter')
  await new Promise((resolve) => setTimeout(resolve, 50))
  return [...document.querySelectorAll('.el-popper')].map((el) => el.textContent.trim()).filter(Boolean).at(-1)
}

describe('actions', () => {
  it('aligns a single component to the canvas and says so in the tooltip', async () => {
    place('a', 'b')
    select('b')
    await nextTick()
    expect(await tooltipOf('left')).toBe('左对齐到画布')
    await buttonFor('left').trigger('click')
    expect(store.findComponentById(store.canvasComponents, 'b').style.left).toBe('0px')
    expect(console.log).toHaveBeenCalledWith('[MultiSelectToolbar] 执行画布对齐: left')
  })

  it('leaves every component alone with the canvas selected', async () => {
    place('a')
    select('canvas')
    await nextTick()
    const before = JSON.stringify(store.canvasComponents)
    for (const mode of ALIGN_AND_SIZE) await buttonFor(mode).trigger('click')
    expect(JSON.stringify(store.canvasComponents)).toBe(before)
  })

  it('aligns several against the first selected', async () => {
    place('a', 'b', 'c')
    select('b', 'c')
    await nextTick()
    expect(await tooltipOf('top')).toBe('顶对齐')
    store.updateComponentStyle('c', { top: '90px' })
    await buttonFor('top').trigger('click')
    expect(store.findComponentById(store.canvasComponents, 'c').style.top).toBe('20px')
  })

  // b is pushed out of line before distributing; only the middle one by centre moves.
  it.each([
    [['a', 'b'], 'horizontal', 'left', [], ['40px', '200px']],
    [['a', 'b', 'c'], 'horizontal', 'left', ['水平均分完成'], ['40px', '140px', '240px']],
    [['a', 'b', 'c'], 'vertical', 'top', ['垂直均分完成'], ['20px', '100px', '60px']]
  ])('distributes %j %s', async (ids, direction, axis, toasts, expected) => {
    place(...ids)
    store.updateComponentStyle('b', direction === 'horizontal' ? { left: '200px' } : { top: '100px' })
    select(...ids)
    await nextTick()
    await buttonFor(direction).trigger('click')
    expect(ElMessage.success.mock.calls.map(([text]) => text)).toEqual(toasts)
    expect(ids.map((id) => store.findComponentById(store.canvasComponents, id).style[axis])).toEqual(expected)
  })

  it('turns a failing operation into an error toast', async () => {
    place('a', 'b')
    select('a', 'b')
    await nextTick()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    store.resizeSelectedComponents = () => { throw new Error('boom') }
    await buttonFor('width').trigger('click')
    expect(ElMessage.error).toHaveBeenCalledWith('尺寸调整失败')
  })
})
