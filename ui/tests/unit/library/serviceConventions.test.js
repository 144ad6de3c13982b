import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { quiet, newDatas, mountPart } from './support.js'

// The right-click editor reads the registry; its database stays out of these checks.
vi.mock('@/utils/autoComponentLoader', () => ({ autoComponentLoader: { componentMap: new Map() } }))

const configs = import.meta.glob('@/components/library/service/*/config.js', { eager: true, import: 'default' })
const parts = import.meta.glob('@/components/library/service/*/index.vue', { eager: true, import: 'default' })
const editors = import.meta.glob('@/components/library/service/*/editor.vue', { eager: true, import: 'default' })
const readmes = import.meta.glob('@/components/library/service/*/README.md', { eager: true, query: '?raw', import: 'default' })
const byFolder = (table, folder) => Object.entries(table).find(([path]) => path.includes(`/service/${folder}/`))?.[1]

// folder, text, description, icon, service icon, category, isContainer, editor, componentName
const SERVICES = [
  ['dialog', 'Dialog对话框', '弹出对话框服务组件', 'Grid', 'Grid', 'feedback', true, 'dialogstyle', '对话框服务'],
  ['filedrop', '文件拖拽服务', '为指定组件添加文件拖拽功能', 'Upload', 'Upload', 'interaction', undefined, 'filedrop-servicestyle', 'filedrop-service'],
  ['loading', 'Loading加载', '全屏加载遮罩组件', 'Loading', 'Loading', 'loading', false, 'loadingstyle', '加载服务'],
  ['message', '消息提示', '主动操作后的反馈提示服务', 'message', 'Message', 'feedback', undefined, 'messagestyle', '消息提示服务'],
  ['messagebox', '信息框服务', '信息框服务', 'MessageBox', 'MessageBox', 'feedback', undefined, 'messageboxstyle', '信息框服务'],
  ['notification', '通知服务', '通知服务', 'Bell', 'Bell', 'notification', undefined, 'notificationstyle', '通知服务'],
  ['rightclickmenu', '右键菜单', '为组件添加右键菜单功能', 'Menu', 'Menu', 'interaction', undefined, 'rightclickmenu-style', '右键菜单']
]

beforeEach(quiet)
afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe.each(SERVICES)('%s', (folder, text, description, icon, serviceIcon, category, isContainer, style, componentName) => {
  const config = byFolder(configs, folder)

  it('is configured as a hidden service with its own name', () => {
    expect(config).toMatchObject({
      component: `ov-${folder}`, type: `ov-${folder}`, text, description, icon, style,
      active: true, isServiceComponent: true, defaultSize: { width: 0, height: 0 }
    })
    expect(config.serviceInfo).toEqual({ icon: serviceIcon, description: expect.any(String), category })
    expect(config.isContainer).toBe(isContainer)
    expect(config.setStyle.componentName).toBe(componentName)
    expect(config.setStyle).not.toHaveProperty('id')
    expect(byFolder(parts, folder).name).toBe(`ov-${folder}`)
    expect(byFolder(editors, folder).name).toBe(style)
    expect(byFolder(readmes, folder)).toMatch(new RegExp(`^# .+ \\(ov-${folder}\\)`))
  })

  it('answers by its preset name at once; of two, the last owns the name and the first keeps its id', () => {
    const first = newDatas(config, { id: `service-${folder}-1` })
    const second = newDatas(config, { id: `service-${folder}-2` })
    const wrappers = [mountPart(byFolder(parts, folder), first), mountPart(byFolder(parts, folder), second)]
    expect(window.OrvaneAPI.getComponent(componentName)).toBe(window.OrvaneAPI.getComponent(second.id))
    expect(window.OrvaneAPI.getComponent(first.id)).not.toBe(window.OrvaneAPI.getComponent(second.id))
    expect(window.OrvaneAPI.getComponent(first.id).datas).toBe(first)
    for (const wrapper of wrappers) {
      expect(wrapper.element.style.display === 'none' || wrapper.element.classList.contains('dialog-service')).toBe(true)
      wrapper.unmount()
    }
  })
})

it('the right-click menu alone has no text of its own', () => {
  const texts = SERVICES.map(([folder]) => [folder, byFolder(configs, folder).setStyle.text])
  expect(texts.filter(([, value]) => value === undefined)).toEqual([['rightclickmenu', undefined]])
})
