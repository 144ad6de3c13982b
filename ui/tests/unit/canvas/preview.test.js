import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import ElementPlus, { ElMessage } from 'element-plus'
import { componentManager } from '@/services/registry/ComponentManagerService.js'
import { previewService } from '@/services/editor/PreviewService.js'
import { previewProps, previewText } from '@/components/canvas/PreviewRenderer/previewNode.js'
import PreviewRenderer from '@/components/canvas/PreviewRenderer/PreviewRenderer.vue'
import Preview from '@/components/canvas/Preview/Preview.vue'
import { usePreviewDialog } from '@/composables/usePreviewDialog.js'
import { useDesignStore } from '@/stores/designStore.js'

beforeEach(() => {
  for (const method of ['log', 'warn', 'debug']) vi.spyOn(console, method).mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

describe('node preparation', () => {
  it('marks a node and a copy of its props as preview without touching the original', async () => {
    const node = { id: 'a', type: 'ov-button', props: { datas: { x: 1 }, isExportMode: true } }
    const out = await previewService.prepareComponentForPreview(node)
    expect(out).toEqual({ ...node, isPreviewMode: true, props: { datas: { x: 1 }, isPreviewMode: true, isExportMode: false } })
    expect(node.props).toEqual({ datas: { x: 1 }, isExportMode: true })
  })

  it.each([
    ['a handler that prepares', { preparePreviewData: (n) => ({ ...n, fromHandler: true }) }, { fromHandler: true }],
    ['a handler that fails', { preparePreviewData: () => { throw new Error('no') } }, { isPreviewMode: true }],
    ['no handler', null, { isPreviewMode: true }]
  ])('uses %s', async (_, handler, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    vi.spyOn(componentManager, 'loadPreviewHandler').mockResolvedValue(handler)
    expect(await previewService.prepareComponentForPreview({ id: 'a', type: 't', props: {} })).toMatchObject(expected)
  })

  it('prepares the tree recursively in order and answers [] for anything but a list', async () => {
    const tree = [{ id: 'a', type: 'div', children: [{ id: 'b', type: 'div', children: [{ id: 'c', type: 'span' }] }] }, { id: 'd', type: 'p' }]
    const out = await previewService.prepareComponentTreeForPreview(tree)
    expect(out.map((n) => n.id)).toEqual(['a', 'd'])
    expect(out[0].children[0].children[0]).toMatchObject({ id: 'c', isPreviewMode: true })
    expect(await previewService.prepareComponentTreeForPreview({ length: 1 })).toEqual([])
  })

  it.each([
    ['a node without a type', null, { type: '' }, true],
    ['a handler that refuses', { handlePreviewInteraction: () => false }, { type: 't' }, false],
    ['a failing handler', { handlePreviewInteraction: () => { throw new Error('x') } }, { type: 't' }, true],
    ['no handler', {}, { type: 't' }, true]
  ])('lets a click go on for %s unless refused', async (_, handler, node, goesOn) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    vi.spyOn(componentManager, 'loadPreviewHandler').mockResolvedValue(handler)
    expect(await previewService.handlePreviewInteraction(node, new Event('click'))).toBe(goesOn)
  })
})

describe('preview properties and texts', () => {
  it.each([
    ['no props', { type: 'span' }, { isPreviewMode: true }],
    ['a button', { type: 'button', props: { a: 1 } }, { isPreviewMode: true, isExportMode: false, datas: { a: 1 }, buttonText: '按钮', type: 'primary' }],
    ['an input', { type: 'input', props: { a: 1 } }, { isPreviewMode: true, isExportMode: false, datas: { a: 1 } }],
    ['another type', { type: 'ov-card', props: { datas: { b: 2 } } }, { datas: { b: 2 }, isPreviewMode: true, isExportMode: false }]
  ])('for %s', (_, node, expected) => {
    expect(previewProps(node)).toEqual(expected)
  })

  it.each([
    [{ type: 'button', props: { buttonText: 'OK', content: 'c' } }, 'OK'],
    [{ type: 'button', props: { content: 'c' } }, 'c'],
    [{ type: 'checkbox', props: { label: 'L' } }, 'L'],
    [{ type: 'h2', props: { textContent: 'T', content: 'c' } }, 'T'],
    [{ type: 'tag', props: { content: 'c' } }, 'c'],
    [{ type: 'div', props: { content: 'c' } }, ''],
    [{ type: 'span' }, '']
  ])('text of %j is %j', (node, text) => {
    expect(previewText(node)).toBe(text)
  })
})

describe('preview renderer', () => {
  const tree = [{
    id: 'outer', type: 'div', style: { left: '10px', top: '20px', width: '300px', height: '200px' },
    children: [{
      id: 'middle', type: 'div', style: { left: '5px' },
      children: [{
        id: 'inner', type: 'span', props: { textContent: 'third' },
        children: [{ id: 'fourth', type: 'span', props: { textContent: 'too deep' } }]
      }]
    }]
  }]

  it('draws three levels at the nodes\' places, content-sized without width and height', async () => {
    const wrapper = mount(PreviewRenderer, { props: { components: tree, canvasWidth: 400, canvasHeight: 300 } })
    await flushPromises()
    const root = wrapper.find('.preview-renderer')
    expect(root.attributes('style')).toContain('width: 400px; height: 300px')
    const boxes = wrapper.findAll('.preview-component')
    expect(boxes).toHaveLength(3)
    expect(boxes[0].classes()).toEqual(['preview-component', 'preview-div', 'preview-mode'])
    expect(boxes[1].classes()).toEqual(['preview-component'])
    expect(boxes[0].element.style).toMatchObject({ position: 'absolute', left: '10px', top: '20px', width: '300px', height: '200px' })
    expect(boxes[1].element.style).toMatchObject({ left: '5px', top: '0px', width: 'auto', height: 'auto' })
    expect(boxes[2].text()).toBe('third')
    expect(wrapper.text()).not.toContain('too deep')
    await wrapper.setProps({ components: [{ id: 'x', type: 'p', props: { content: 'new' } }] })
    await flushPromises()
    expect(wrapper.text()).toBe('new')
    wrapper.unmount()
  })

  it('draws the unprepared copy and tells the user when preparing fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const toast = vi.spyOn(ElMessage, 'error').mockImplementation(() => {})
    vi.spyOn(previewService, 'prepareComponentTreeForPreview').mockRejectedValue(new Error('bad'))
    const wrapper = mount(PreviewRenderer, { props: { components: [{ id: 'a', type: 'p', props: { content: 'raw' } }] } })
    await flushPromises()
    expect(toast).toHaveBeenCalledWith('预览处理出错')
    expect(wrapper.text()).toBe('raw')
    wrapper.unmount()
  })
})

describe('preview dialog and its host', () => {
  it('is 0.8 of the page wide when the window would not fit, and emits on closing', async () => {
    const inner = window.innerWidth
    window.innerWidth = 1000
    const wrapper = mount(Preview, {
      props: { visible: true, components: [], canvasWidth: 1000, canvasHeight: 300 },
      global: { plugins: [ElementPlus] },
      attachTo: document.body
    })
    await flushPromises()
    const dialog = document.querySelector('.preview-dialog')
    expect(dialog.style.getPropertyValue('--el-dialog-width')).toBe('800px')
    expect(dialog.querySelector('.el-dialog__title').textContent).toBe('预览窗口')
    await wrapper.setProps({ canvasWidth: 500 })
    expect(dialog.style.getPropertyValue('--el-dialog-width')).toBe('600px')
    const close = [...dialog.querySelectorAll('button')].find((b) => b.textContent.trim() === '关闭')
    close.click()
    expect(wrapper.emitted('update:visible')).toEqual([[false]])
    wrapper.unmount()
    window.innerWidth = inner
  })

  it('refuses an empty window and follows the editing while open', async () => {
    setActivePinia(createPinia())
    const store = useDesignStore()
    const info = vi.spyOn(ElMessage, 'info').mockImplementation(() => {})
    const { preview, openPreview, closePreview } = usePreviewDialog(store)
    openPreview()
    expect(info).toHaveBeenCalledWith('画布上没有组件可供预览')
    expect(preview.visible).toBe(false)
    store.addComponent({ id: 'a', type: 'ov-button', style: { left: '0px' }, props: { datas: {} } })
    openPreview()
    expect(preview).toMatchObject({ visible: true, canvasWidth: store.canvasSize.width, canvasHeight: store.canvasSize.height })
    store.updateComponentStyle('a', { left: '50px' })
    await nextTick()
    expect(preview.components[0].style.left).toBe('50px')
    closePreview()
    store.updateComponentStyle('a', { left: '90px' })
    await nextTick()
    expect(preview.components[0].style.left).toBe('50px')
  })
})
