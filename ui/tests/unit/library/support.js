// Mounting library components the way the canvas does: Element Plus and its
// icons installed, datas a reactive copy of setStyle plus a node id, and every
// event the component sends recorded instead of broadcast.
import { reactive } from 'vue'
import { mount } from '@vue/test-utils'
import { vi } from 'vitest'
import ElementPlus from 'element-plus'
import * as icons from '@element-plus/icons-vue'
import componentBridgeService from '@/services/ComponentBridgeService'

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

export function mountPart(component, datas) {
  return mount(component, { props: { datas }, global: { plugins }, attachTo: document.body })
}

export function mountEditor(editor, datas) {
  return mount(editor, { props: { datas, dataType: 'x' }, global: { plugins }, attachTo: document.body })
}

export const command = (datas, action, data, messageId = 'm-1') =>
  componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId })

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

// A part mounted with its configuration's defaults, its events recorded and
// its host API at hand; unmountPlaced takes every such part away again.
const placed = []
export function placePart(part, config, overrides = {}) {
  const events = recordEvents()
  const datas = newDatas(config, overrides)
  const wrapper = mountPart(part, datas)
  placed.push(wrapper)
  return { events, datas, wrapper, api: window.OrvaneAPI.getComponent(datas.id) }
}
export const unmountPlaced = () => {
  for (const wrapper of placed.splice(0)) wrapper.unmount()
}
