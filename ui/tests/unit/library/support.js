// Mounting library components the way the canvas does: Element Plus and its
// icons installed, datas a reactive copy of setStyle plus a node id, and every
// event the component sends recorded instead of broadcast.
import { KeepAlive, h, reactive } from 'vue'
import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import ElementPlus from 'element-plus'
import * as icons from '@element-plus/icons-vue'
import componentBridgeService from '@/services/bridge/ComponentBridgeService'

const iconPlugin = {
  install(app) {
    for (const [name, icon] of Object.entries(icons)) app.component(name, icon)
  }
}
export const plugins = [ElementPlus, iconPlugin]

// Editors mount a whole Element Plus form; on a machine busy with builds the
// first mount of a file can take several seconds.
vi.setConfig({ testTimeout: 90000 })

export function quiet() {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
}

export function recordEvents() {
  const events = []
  vi.spyOn(componentBridgeService, 'sendMessage').mockImplementation((eventType, componentData, data) =>
    events.push({ eventType, componentType: componentData?.type || '', data: { ...data } })
  )
  return events
}

let serial = 0
export function newDatas(config, overrides = {}) {
  serial += 1
  return reactive({ ...JSON.parse(JSON.stringify(config.setStyle)), id: `${config.component}-${String(serial).padStart(8, '0')}`, ...overrides })
}

// Parts keep their timers (a carousel's autoplay) until unmounted, so files
// that mount many unmount them after each test.
const mountedParts = []
export function mountPart(component, datas) {
  const wrapper = mount(component, { props: { datas }, global: { plugins }, attachTo: document.body })
  mountedParts.push(wrapper)
  return wrapper
}
export function unmountParts() {
  for (const wrapper of mountedParts.splice(0)) {
    if (wrapper.vm) wrapper.unmount()
  }
}

export function mountEditor(editor, datas) {
  return mount(editor, { props: { datas, 'data-type': 'x' }, global: { plugins }, attachTo: document.body })
}

// Each test of the file gets a store of its own and a quiet console; the
// editors it mounted with `keepEditor` are unmounted after it.
const keptEditors = []
export function withEditorTests() {
  beforeEach(() => {
    quiet()
    setActivePinia(createPinia())
  })
  afterEach(() => {
    keptEditors.splice(0).forEach((wrapper) => wrapper.unmount())
    vi.restoreAllMocks()
    document.body.innerHTML = ''
  })
}

// An editor as the panel keeps it for its kind while another kind's editor
// is shown: `putAway` shows that one, `showAgain` this one.
export function keepEditor(editor, datas) {
  const other = () => h('div')
  const panel = (props) => h(KeepAlive, null, [props.shown ? h(editor, { datas, 'data-type': 'x' }) : h(other)])
  panel.props = ['shown']
  const wrapper = mount(panel, { props: { shown: true }, global: { plugins }, attachTo: document.body })
  keptEditors.push(wrapper)
  return { wrapper, putAway: () => wrapper.setProps({ shown: false }), showAgain: () => wrapper.setProps({ shown: true }) }
}

// An editor mounted on its own, unmounted after the test.
export function mountEditorForTest(editor, datas) {
  const wrapper = mountEditor(editor, datas)
  keptEditors.push(wrapper)
  return wrapper
}

// Taken down within its test, so a fresh one can be drawn in its place.
export function unmountEditor(wrapper) {
  keptEditors.splice(keptEditors.indexOf(wrapper), 1)
  wrapper.unmount()
}

export const command = (datas, action, data, messageId = 'm-1') =>
  componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId })

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

// A run-time part mounted on new datas, with the instance hosts reach.
export function placePart(component, config, overrides = {}) {
  const datas = newDatas(config, overrides)
  const wrapper = mountPart(component, datas)
  return { datas, wrapper, api: window.OrvaneAPI.getComponent(datas.id) }
}

// The same, with the events the part sends recorded.
export function placeRecorded(component, config, overrides = {}) {
  const events = recordEvents()
  return { events, ...placePart(component, config, overrides) }
}
