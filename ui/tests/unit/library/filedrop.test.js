import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { ElMessageBox } from 'element-plus'
import { quiet, recordEvents, newDatas, mountPart, mountEditor, command, settle } from './support.js'
import FileDrop, { acceptsFile, extensionOf, DRAG_OVER_CLASS } from '@/components/library/service/filedrop/index.vue'
import FileDropEditor, { applyKindPreset, scanPage } from '@/components/library/service/filedrop/editor.vue'
import fileDropConfig from '@/components/library/service/filedrop/config.js'
import componentBridgeService from '@/services/bridge/ComponentBridgeService'

let events
const mounted = []
beforeEach(() => {
  quiet()
  events = recordEvents()
})
afterEach(() => {
  mounted.splice(0).forEach((wrapper) => wrapper.unmount())
  vi.restoreAllMocks()
  document.body.innerHTML = ''
  delete window.__DESIGN_MODE__
})

const file = (name, type = '') => ({ name, type, size: 3, lastModified: 1700000000000 })
const drops = () => events.filter((event) => event.eventType === 'FILE_DROP_EVENT').map((event) => event.data)

// A component element the way the canvas draws one, with a child inside.
function target(id, { name = '', box = 120 } = {}) {
  const element = document.createElement('div')
  element.id = id
  element.innerHTML = '<span class="inner">x</span>'
  element.getBoundingClientRect = () => ({ width: box, height: box, left: 0, top: 0, right: box, bottom: box })
  document.body.appendChild(element)
  if (name) componentBridgeService.registerComponentAPI(id, name, {})
  return element
}

function dragEvent(type, element, { files = [], related = null, kinds = ['Files'] } = {}) {
  const event = new Event(type, { bubbles: true, cancelable: true })
  Object.defineProperty(event, 'dataTransfer', { value: { types: kinds, files } })
  Object.defineProperty(event, 'relatedTarget', { value: related })
  Object.assign(event, { clientX: 7, clientY: 9 })
  element.dispatchEvent(event)
  return event
}

const entry = (overrides) => ({ componentId: '', componentName: '', componentType: 'custom', acceptTypes: ['*/*'], multiple: true, enabled: true, description: '', ...overrides })

function place(overrides) {
  const datas = newDatas(fileDropConfig, overrides)
  const wrapper = mountPart(FileDrop, datas)
  mounted.push(wrapper)
  return { datas, wrapper, api: window.OrvaneAPI.getComponent(datas.id) }
}

describe('accepted types', () => {
  it.each([
    [['*/*'], file('a.bin'), true],
    [['.PNG'], file('photo.png', 'image/png'), true],
    [['.png'], file('photo.PNG'), true],
    [['image/*'], file('p.jpg', 'image/jpeg'), true],
    [['image/*'], file('imagey', 'imagex/y'), false],
    [['image/png'], file('p.jpg', 'image/jpeg'), false],
    [['text/*', '.md'], file('notes.md'), true],
    [[], file('a.txt', 'text/plain'), false],
    [undefined, file('a.txt', 'text/plain'), true]
  ])('%j with %j: %s', (types, dropped, accepted) => {
    expect(acceptsFile(dropped, types)).toBe(accepted)
  })

  it.each([['README', 'README'], ['a.tar.gz', '.gz'], ['.env', '.env']])('extension of %s is %s', (name, extension) => {
    expect(extensionOf(name)).toBe(extension)
  })
})

describe('file-drop service', () => {
  it('reports a drop on a child for its target, keeping only the first file unless multiple', async () => {
    const element = target('ov-imagelist-11112222')
    place({ supportedComponents: [entry({ componentId: 'ov-imagelist-11112222', acceptTypes: ['image/*'], multiple: false, description: '图' })] })
    dragEvent('drop', element.querySelector('.inner'), { files: [file('a.png', 'image/png'), file('b.txt', 'text/plain'), file('c.gif', 'image/gif')] })
    expect(drops()).toHaveLength(1)
    const [report] = drops()
    expect(report).toMatchObject({ componentId: 'ov-imagelist-11112222', position: { x: 7, y: 9 }, componentConfig: { description: '图' } })
    expect(report.files).toEqual([{ name: 'a.png', size: 3, type: 'image/png', lastModified: 1700000000000, extension: '.png', path: 'a.png' }])
  })

  it('warns and stays silent when no dropped file is accepted', () => {
    const element = target('ov-text-1a2b3c4d')
    place({ supportedComponents: [entry({ componentId: 'ov-text-1a2b3c4d', acceptTypes: ['.txt'] })] })
    dragEvent('drop', element, { files: [file('a.png', 'image/png')] })
    expect(drops()).toEqual([])
    expect(console.warn).toHaveBeenCalledWith('组件 ov-text-1a2b3c4d 不接受这些文件类型')
  })

  it('marks a target while files are over it, also when moving into its child, and not for other drags', () => {
    const element = target('ov-card-00000001')
    place({ supportedComponents: [entry({ componentId: 'ov-card-00000001' })] })
    dragEvent('dragenter', element, { kinds: ['text/plain'] })
    expect(element.classList.contains(DRAG_OVER_CLASS)).toBe(false)
    dragEvent('dragenter', element)
    dragEvent('dragleave', element, { related: element.querySelector('.inner') })
    expect(element.classList.contains(DRAG_OVER_CLASS)).toBe(true)
    dragEvent('dragleave', element, { related: document.body })
    expect(element.classList.contains(DRAG_OVER_CLASS)).toBe(false)
    expect(document.getElementById('ov-filedrop-styles')).not.toBeNull()
  })

  it.each([
    ['an id not on the page wins over a name', entry({ componentId: 'ov-image-missing0', componentName: '图片' }), false],
    ['a name finds the registered component', entry({ componentName: '图片' }), true],
    ['a disabled entry', entry({ componentId: 'ov-image-12345678', enabled: false }), false]
  ])('%s', (_case, configured, mapped) => {
    target('ov-image-12345678', { name: '图片' })
    const { api } = place({ supportedComponents: [configured] })
    expect(api.getSupportedComponents().map((item) => item.componentId)).toEqual(mapped ? ['ov-image-12345678'] : [])
  })

  it('stops file drags from reaching page elements at run time, but not in the designer', () => {
    for (const designer of [false, true]) {
      if (designer) window.__DESIGN_MODE__ = true
      const other = target(`ov-upload-${designer ? 'designer' : 'runtime0'}`)
      const { wrapper } = place()
      const reached = vi.fn()
      other.addEventListener('drop', reached)
      const event = dragEvent('drop', other, { files: [file('a.txt')] })
      expect([designer, event.defaultPrevented, reached.mock.calls.length]).toEqual([designer, true, designer ? 1 : 0])
      wrapper.unmount()
      mounted.length = 0
    }
  })

  it('cancels nothing with the default behaviour left on', () => {
    const other = target('ov-upload-00000002')
    place({ globalSettings: { showDragFeedback: true, preventDefaultBehavior: false, logEvents: false } })
    const event = dragEvent('dragover', other)
    expect(event.defaultPrevented).toBe(false)
  })

  it('follows host changes of its targets and answers none of its commands', async () => {
    target('ov-image-aaaaaaaa')
    target('ov-text-bbbbbbbb')
    const { datas, api } = place()
    api.enableComponent({ acceptTypes: ['*/*'], enabled: true })
    api.enableComponent(entry({ componentId: 'ov-image-aaaaaaaa' }))
    command(datas, 'enableComponent', entry({ componentId: 'ov-text-bbbbbbbb' }))
    await settle()
    expect(datas.supportedComponents.map((item) => item.componentId)).toEqual(['ov-image-aaaaaaaa', 'ov-text-bbbbbbbb'])
    expect(api.getSupportedComponents()).toHaveLength(2)
    command(datas, 'disableComponent', 'ov-image-aaaaaaaa')
    command(datas, 'updateConfig', { globalSettings: { logEvents: false } })
    await settle()
    expect(api.getSupportedComponents().map((item) => item.componentId)).toEqual(['ov-text-bbbbbbbb'])
    expect(datas.globalSettings).toEqual({ showDragFeedback: true, preventDefaultBehavior: true, logEvents: false })
    api.simulateFileDrop('ov-text-bbbbbbbb', [file('x.txt', 'text/plain')])
    api.simulateFileDrop('ov-image-aaaaaaaa', [file('y.png', 'image/png')])
    expect(drops().map((report) => [report.componentId, report.position])).toEqual([['ov-text-bbbbbbbb', { x: 0, y: 0 }]])
    expect(events.filter((event) => ['response', 'error'].includes(event.eventType))).toEqual([])
  })

  it('publishes one engine per document and removes it, its listeners and its style at unmount', () => {
    const element = target('ov-image-cccccccc')
    const first = place({ supportedComponents: [entry({ componentId: 'ov-image-cccccccc' })] })
    const second = place({ supportedComponents: [entry({ componentId: 'ov-image-cccccccc' })] })
    expect(window.OV_FileDropService.getSupportedComponents()).toHaveLength(1)
    dragEvent('drop', element, { files: [file('a.png')] })
    expect(drops()).toHaveLength(1)
    second.wrapper.unmount()
    first.wrapper.unmount()
    mounted.length = 0
    expect(window.OV_FileDropService).toBeUndefined()
    expect(document.getElementById('ov-filedrop-styles')).toBeNull()
    dragEvent('drop', element, { files: [file('a.png')] })
    expect(drops()).toHaveLength(1)
  })
})

describe('file-drop editor', () => {
  function pageOfComponents() {
    target('ov-imagelist-12345', { name: '相册' })
    target('ov-text-1a2b3c4d')
    target('ov-button-99999999')
    target('ov-tiny-00000000', { box: 10 })
    target('ov-image-hidden00').style.display = 'none'
    target('ov-image-messages')
    target('ov-card-popup000').className = 'My-Popup'
    target('ov-card-flagged0').dataset.isService = 'true'
    target('ov-loading-11111111')
  }

  it('lists the page components that are no services, hidden or specks', () => {
    pageOfComponents()
    expect(scanPage().map(({ id, type, name }) => [id, type, name])).toEqual([
      ['ov-imagelist-12345', 'ov-imagelist', '相册'],
      ['ov-text-1a2b3c4d', 'ov-text', '未命名组件'],
      ['ov-button-99999999', 'ov-button', '未命名组件']
    ])
  })

  it.each([
    ['ov-text', { acceptTypes: ['text/*', '.txt', '.md'], multiple: false, description: '文本组件' }],
    ['ov-button', { acceptTypes: ['video/*'], multiple: true, description: '旧' }]
  ])('the preset of %s', (kind, expected) => {
    const configured = { acceptTypes: ['video/*'], multiple: true, description: '旧', componentType: 'custom' }
    applyKindPreset(configured, kind)
    expect(configured).toEqual({ ...expected, componentType: 'custom' })
  })

  it('fills absent settings, types an id into a preset and counts enabled entries', async () => {
    pageOfComponents()
    const datas = newDatas(fileDropConfig)
    delete datas.globalSettings
    const wrapper = mountEditor(FileDropEditor, datas)
    expect(datas.globalSettings).toEqual({ showDragFeedback: true, preventDefaultBehavior: true, logEvents: false })
    await wrapper.findAll('button').find((button) => button.text() === '管理拖拽组件').trigger('click')
    await settle()
    const addButton = [...document.querySelectorAll('.filedrop-manager button')].find((button) => button.textContent.includes('添加第一个组件'))
    addButton.click()
    await nextTick()
    expect(datas.supportedComponents).toHaveLength(1)
    const idField = document.querySelector('.filedrop-manager .entry-body input')
    idField.value = 'ov-text-1a2b3c4d'
    idField.dispatchEvent(new Event('input'))
    await nextTick()
    expect(datas.supportedComponents[0]).toMatchObject({
      componentId: 'ov-text-1a2b3c4d', componentName: '未命名组件', acceptTypes: ['text/*', '.txt', '.md'], multiple: false, description: '文本组件'
    })
    expect(wrapper.find('.enabled-list').text()).toContain('ov-text-1a2b3c4d')
    expect(wrapper.find('.el-descriptions').text()).toContain('运行中')
    wrapper.unmount()
  })

  it('closing an enabled tag only disables its entry; deleting asks first', async () => {
    const datas = newDatas(fileDropConfig, { supportedComponents: [entry({ componentName: '甲' }), entry({ componentId: 'ov-x-1', enabled: false })] })
    const wrapper = mountEditor(FileDropEditor, datas)
    expect(wrapper.find('.enabled-list').text()).toContain('甲')
    await wrapper.find('.enabled-list .el-tag__close').trigger('click')
    expect(datas.supportedComponents.map((item) => item.enabled)).toEqual([false, false])
    expect(wrapper.find('.enabled-list').exists()).toBe(false)
    expect(wrapper.find('.el-descriptions').text()).toContain('未启用')
    const confirm = vi.spyOn(ElMessageBox, 'confirm').mockRejectedValueOnce('cancel').mockResolvedValueOnce('confirm')
    await wrapper.findAll('button').find((button) => button.text() === '管理拖拽组件').trigger('click')
    await settle()
    const deleteButton = () => document.querySelector('.filedrop-manager .entry-header .el-button--danger')
    deleteButton().click()
    await settle()
    expect(datas.supportedComponents).toHaveLength(2)
    deleteButton().click()
    await settle()
    expect(datas.supportedComponents).toHaveLength(1)
    expect(confirm).toHaveBeenCalledWith(expect.any(Function), '删除确认', expect.objectContaining({ type: 'warning' }))
    // the question is drawn by the box, which hands the drawing its close
    expect(confirm.mock.calls[0][0]({ close: () => {} }).children).toBe('确定要删除这个组件配置吗？')
    wrapper.unmount()
  })
})
