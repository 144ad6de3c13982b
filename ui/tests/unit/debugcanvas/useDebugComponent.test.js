import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { defineComponent, reactive, ref } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import { ElMessage } from 'element-plus'
import { externalDevService } from '@/services/custom/ExternalDevService.js'
import { useDebugComponent } from '@/views/ExternalDevCanvas/useDebugComponent.js'

const CONFIG = { component: 'ov-probe', text: '探针', version: '1.0.0', unique_id: 'u1', defaultSize: { width: 200, height: 80 }, setStyle: { text: '初始' } }
const recordOf = (over = {}) => ({ id: 'ov-probe', config: CONFIG, indexVue: '<template><i>{{ datas.text }}</i></template>', editorVue: '', ...over })

let changeListener
let stopped
let wrapper
const renderer = ref(null)
function useInHost() {
  let debug
  const frame = reactive({ x: 0, y: 0, width: 0, height: 0 })
  wrapper = mount(defineComponent({
    setup() {
      debug = useDebugComponent({ frame, renderer })
      return () => null
    }
  }))
  return { debug, frame }
}

beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  vi.spyOn(ElMessage, 'error').mockImplementation(() => {})
  vi.spyOn(externalDevService, 'loadExternalComponent').mockResolvedValue(recordOf())
  stopped = 0
  vi.spyOn(externalDevService, 'watchComponent').mockImplementation((_name, onChange) => {
    changeListener = onChange
    return () => stopped++
  })
  renderer.value = { updateComponentProps: vi.fn(async () => true) }
})
afterEach(() => {
  wrapper.unmount()
  vi.restoreAllMocks()
})

describe('the component on the debug canvas', () => {
  it('a report that changes nothing goes no further; one that does reaches the renderer without a recompile', async () => {
    const { debug } = useInHost()
    await debug.select('ov-probe')
    await debug.merge({ text: '初始' })
    expect(renderer.value.updateComponentProps).not.toHaveBeenCalled()
    await debug.merge({ text: '新' })
    expect(renderer.value.updateComponentProps).toHaveBeenCalledWith({ datas: debug.properties.value })
    expect(debug.mirror.text).toBe('新')
    expect(debug.renderKey.value).toBe(0)
  })

  it('auto refresh follows only a change of the selected folder and keeps the values, place and size set', async () => {
    const { debug, frame } = useInHost()
    await debug.select('ov-probe')
    debug.autoRefresh.value = true
    await flushPromises()
    expect(externalDevService.watchComponent).toHaveBeenCalledWith('ov-probe', expect.any(Function))
    await debug.merge({ text: '用户的' })
    Object.assign(frame, { x: 250, width: 120 })

    const changed = recordOf({ indexVue: '<template><b>{{ datas.text }}</b></template>', config: { ...CONFIG, version: '1.1.0' } })
    await changeListener({ record: changed, changedFiles: ['index.vue', 'config.js'] })
    expect(debug.record.value.indexVue).toContain('<b>')
    expect(debug.properties.value).toMatchObject({ text: '用户的', _version: '1.1.0' })
    expect(frame).toMatchObject({ x: 250, y: 100, width: 120, height: 80 })

    await changeListener({ record: recordOf({ id: 'ov-other' }), changedFiles: ['index.vue'] })
    expect(debug.record.value).toBe(changed)

    debug.autoRefresh.value = false
    await flushPromises()
    expect(stopped).toBe(1)
  })

  it('a change that takes a library tag is refused with the reason and the shown component stays', async () => {
    const { debug } = useInHost()
    await debug.select('ov-probe')
    const shown = debug.record.value
    debug.autoRefresh.value = true
    await flushPromises()
    await changeListener({ record: recordOf({ config: { ...CONFIG, component: 'ov-input' } }), changedFiles: ['config.js'] })
    expect(ElMessage.error).toHaveBeenCalledWith(expect.stringContaining('自动刷新失败: 组件名称 "ov-input" 已被组件库中的组件使用'))
    expect(debug.record.value).toBe(shown)
  })

  it('a folder clicked while another still loads is the one shown', async () => {
    let finishFirst
    externalDevService.loadExternalComponent.mockImplementationOnce(() => new Promise((resolve) => { finishFirst = resolve }))
    externalDevService.loadExternalComponent.mockResolvedValueOnce(recordOf({ id: 'ov-second' }))
    const { debug } = useInHost()
    const first = debug.select('ov-probe')
    await debug.select('ov-second')
    finishFirst(recordOf())
    await first
    expect(debug.record.value.id).toBe('ov-second')
  })
})
