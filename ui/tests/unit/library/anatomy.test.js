import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle, unmountParts } from './support.js'

const folders = import.meta.glob('@/components/library/basic/*/config.js', { eager: true, import: 'default' })
const parts = import.meta.glob('@/components/library/basic/*/index.vue', { eager: true, import: 'default' })
const editors = import.meta.glob('@/components/library/basic/*/editor.vue', { eager: true, import: 'default' })
const serviceEditors = import.meta.glob('@/components/library/service/*/editor.vue', { eager: true, import: 'default' })
const readmes = import.meta.glob('@/components/library/basic/*/README.md', { eager: true, query: '?raw', import: 'default' })
const byFolder = (table, folder) => Object.entries(table).find(([path]) => path.includes(`/basic/${folder}/`))?.[1]

// folder, a default method it leaves as a stub, a key that an action reads or
// writes (made to throw), that action, and a falsy value its getValue answers
// as it is (null: it has no getValue of its own).
const COMPONENTS = [
  ['button', 'getValue', 'buttonText', 'getText', null],
  ['link', 'getValue', 'linkText', 'getText', null],
  ['input', 'getText', 'value', 'clear', ''],
  ['select', 'getText', 'placeholder', 'setPlaceholder', ''],
  ['switch', 'getText', 'value', 'setValue', false],
  ['text', 'getValue', 'text', 'getText', null],
  ['label', 'getValue', 'text', 'getText', null],
  ['slider', 'getText', 'range', 'setRange', 0],
  ['progress', 'getValue', 'status', 'fail', null],
  ['checkbox', 'getText', 'disabled', 'setDisabled', null],
  ['radio', 'getText', 'disabled', 'setDisabled', ''],
  ['datetime', 'getText', 'disabled', 'setDisabled', ''],
  ['timepicker', 'getText', 'placeholder', 'setPlaceholder', null],
  ['newtabs', 'getValue', 'disabled', 'setActiveTab', null],
  ['image', 'getValue', 'disabled', 'getDisabled', null],
  ['carousel', 'getValue', 'carouselItems', 'removeItem', null],
  ['imagelist', 'getValue', 'selectable', 'selectItem', null]
]

// The enhanced tabs share the tabs container's palette image.
const ICON_OF = { newtabs: 'tabs' }

beforeEach(quiet)
afterEach(() => {
  unmountParts()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

it.each(Object.entries({ ...editors, ...serviceEditors }))('the editor %s takes datas and no other prop', (_, editor) => {
  expect(Object.keys(editor.props)).toEqual(['datas'])
})

describe.each(COMPONENTS)('%s', (folder, stub, throwingKey, throwingAction, falsy) => {
  const config = byFolder(folders, folder)
  const part = byFolder(parts, folder)
  const editor = byFolder(editors, folder)

  it('has the configuration, run-time part, editor and documentation of a library component', () => {
    expect(config.component).toBe(`ov-${folder}`)
    expect(config.style).toBe(`${folder}style`)
    expect(config.icon).toBe(`/assets/basic/${ICON_OF[folder] ?? folder}.svg`)
    expect(config.active).toBe(true)
    expect(typeof config.text).toBe('string')
    expect(config.defaultSize).toEqual({ width: expect.any(Number), height: expect.any(Number) })
    expect(config.setStyle).toMatchObject({ componentName: '', text: expect.any(String) })
    expect(config.setStyle).not.toHaveProperty('id')
    expect(part.name).toBe(`ov-${folder}`)
    expect(Object.keys(part.props)).toEqual(['datas'])
    expect(editor.name).toBe(`${folder}style`)
    expect(byFolder(readmes, folder)).toMatch(new RegExp(`^# .+ \\(ov-${folder}\\)`))
  })

  it('registers by id and by name, follows a rename and drops the old name', async () => {
    const datas = newDatas(config, { componentName: `first-${folder}` })
    mountPart(part, datas)
    const instance = window.OrvaneAPI.getComponent(datas.id)
    expect(instance).toBeTruthy()
    expect(window.OrvaneAPI.getComponent(`first-${folder}`)).toBe(instance)
    expect(instance.datas).toBe(datas)
    expect(instance.getProperty('componentName')).toBe(`first-${folder}`)
    datas.componentName = `second-${folder}`
    await nextTick()
    expect(window.OrvaneAPI.getComponent(`second-${folder}`)).toBe(instance)
    expect(window.OrvaneAPI.getComponent(`first-${folder}`)).toBeNull()
  })

  it('answers a default method it does not provide with a warning and null', () => {
    const datas = newDatas(config)
    mountPart(part, datas)
    expect(window.OrvaneAPI.getComponent(datas.id)[stub]()).toBeNull()
    expect(console.warn).toHaveBeenCalledWith(`[ComponentBridge] 方法 ${stub} 未实现`)
  })

  it('ignores an unknown action and sends one error for a throwing one', async () => {
    const events = recordEvents()
    const datas = newDatas(config)
    mountPart(part, datas)
    command(datas, 'noSuchAction', 1, 'm-unknown')
    await settle()
    expect(events).toEqual([])
    Object.defineProperty(datas, throwingKey, { get: () => { throw new Error('broken') } })
    command(datas, throwingAction, undefined, 'm-throw')
    await settle()
    expect(events.map((event) => [event.eventType, event.data])).toEqual([
      ['error', { action: throwingAction, error: 'broken', messageId: 'm-throw' }]
    ])
  })

  it.runIf(falsy !== null)('answers a falsy value as it is', async () => {
    const events = recordEvents()
    const datas = newDatas(config)
    mountPart(part, datas)
    window.OrvaneAPI.getComponent(datas.id).setValue(falsy)
    command(datas, 'getValue', undefined, 'm-value')
    await settle()
    expect(events.at(-1).data).toEqual({ action: 'getValue', result: falsy, messageId: 'm-value' })
  })

  it('after unmount its message route is gone and the bridge alone answers', async () => {
    const events = recordEvents()
    const datas = newDatas(config)
    const wrapper = mountPart(part, datas)
    wrapper.unmount()
    command(datas, 'getText', undefined, 'm-gone')
    await settle()
    expect(events.map((event) => event.eventType)).toEqual(['componentNotFound'])
  })

  it('edits the component name in its editor', async () => {
    const datas = newDatas(config)
    const wrapper = mountEditor(editor, datas)
    const item = wrapper.findAll('.el-form-item').find((found) => found.find('.el-form-item__label').text() === '组件名称')
    await item.find('input').setValue('from-editor')
    expect(datas.componentName).toBe('from-editor')
  })
})

// The name field of each editor: its placeholder and whether it clears.
describe.each([
  ['button', '用于外部交互识别（可选）', true],
  ['tree', '用于外部交互识别（可选）', true],
  ['listview', '用于外部交互识别，留空则使用组件ID', false],
  ['image', '用于外部交互识别，留空则使用组件ID', false],
  ['imagelist', '用于外部交互识别，留空则使用组件ID', false],
  ['carousel', '用于外部交互识别，留空则使用组件ID', false],
  ['barchart', '用于外部交互识别，留空则使用组件ID', false],
  ['basictable', '组件名称，用于外部交互识别', false]
])('the name field of the %s editor', (folder, placeholder, clearable) => {
  it(`reads "${placeholder}" and ${clearable ? 'has' : 'has no'} clear button`, () => {
    const wrapper = mountEditor(byFolder(editors, folder), newDatas(byFolder(folders, folder)))
    const item = wrapper.findAll('.el-form-item').find((found) => found.find('.el-form-item__label').text() === '组件名称')
    const field = item.findComponent({ name: 'ElInput' })
    expect([field.props('placeholder'), field.props('clearable')]).toEqual([placeholder, clearable])
    wrapper.unmount()
  })
})
