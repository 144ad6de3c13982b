import { describe, expect, it, vi } from 'vitest'
import { colorWithOpacity } from '@/utils/colorOpacity.js'
import { canvasElementLook, fieldsFromCanvasStyle, fieldsFromComputedStyle, CANVAS_STYLE_START } from '@/components/canvas/CanvasSettings/canvasSettingsFields.js'
import { serviceCardOf } from '@/components/panels/ServiceList/serviceCard.js'
import { Bell, ChatDotRound, Document, Loading } from '@element-plus/icons-vue'

describe('colour with opacity', () => {
  it.each([
    ['#abc', 50, 'rgba(170, 187, 204, 0.5)'],
    ['#1E90FF', 25, 'rgba(30, 144, 255, 0.25)'],
    ['rgba(10, 20, 30, 0.9)', 50, 'rgba(10, 20, 30, 0.5)'],
    ['rgb(255, 120, 0)', 0, 'rgba(255, 120, 0, 0)'],
    ['#c7158577', 50, '#c7158577'],
    ['#abcd', 50, '#abcd'],
    ['#abc', 100, '#abc'],
    ['#abc', 120, '#abc'],
    ['WHITE', 50, 'rgba(255, 255, 255, 0.5)'],
    ['grey', 10, 'rgba(128, 128, 128, 0.1)'],
    ['transparent', 50, 'transparent'],
    ['hsv(51, 100, 98)', 50, 'hsv(51, 100, 98)']
  ])('%s at %i', (color, opacity, expected) => {
    expect(colorWithOpacity(color, opacity)).toBe(expected)
  })

  it('leaves HSL colours as they are, with a warning', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(colorWithOpacity('hsla(209, 100%, 56%, 0.73)', 40)).toBe('hsla(209, 100%, 56%, 0.73)')
    expect(warn).toHaveBeenCalledWith('[RightPanel] HSL颜色格式，建议使用RGB或十六进制格式以获得更好的透明度支持')
    warn.mockRestore()
  })
})

describe('canvas settings fields', () => {
  it('keep stored zeros and fill only missing or empty values', () => {
    const fields = fieldsFromCanvasStyle({ opacity: 0, borderRadius: 0, borderWidth: 0, backgroundColor: '', borderStyle: null, backgroundImage: '/a.png' })
    expect(fields).toEqual({ ...CANVAS_STYLE_START, opacity: 0, borderRadius: 0, backgroundImage: '/a.png' })
  })

  it('read a window without a stored style from its drawn canvas', () => {
    const fields = { ...CANVAS_STYLE_START, backgroundImage: '/keep.png', opacity: 40 }
    expect(fieldsFromComputedStyle({ backgroundColor: 'rgb(1, 2, 3)', borderWidth: '2.6px', borderStyle: 'dashed', borderColor: 'rgb(9, 9, 9)', borderRadius: '' }, fields))
      .toEqual({ ...fields, backgroundColor: 'rgb(1, 2, 3)', borderWidth: 2, borderStyle: 'dashed', borderColor: 'rgb(9, 9, 9)', borderRadius: 4 })
  })

  it.each([
    [{ borderWidth: 0 }, { boxShadow: 'none', backgroundImage: 'none' }],
    [{ borderWidth: 2, borderColor: '#cccccc' }, { boxShadow: 'inset 0 0 0 2px #cccccc' }],
    [{ borderRadius: 0, opacity: 50, backgroundColor: '#abc' }, { borderRadius: '0px', backgroundColor: 'rgba(170, 187, 204, 0.5)', opacity: '', border: 'none' }],
    [{ backgroundImage: 'http://h/a.png', backgroundSize: '100% 100%', backgroundRepeat: 'repeat-x', backgroundPosition: 'left top' },
      { backgroundImage: 'url(http://h/a.png)', backgroundSize: '100% 100%', backgroundRepeat: 'repeat-x', backgroundPosition: 'left top' }]
  ])('restyle the canvas for %j', (changes, expected) => {
    expect(canvasElementLook({ ...CANVAS_STYLE_START, ...changes })).toMatchObject(expected)
  })
})

describe('service cards', () => {
  it.each([
    [{ type: 'messagebox', props: { datas: {} } }, { icon: ChatDotRound, name: '信息框', kind: '消息框服务' }],
    [{ type: 'notification' }, { icon: Bell, name: '通知框', kind: '通知服务' }],
    [{ type: 'loading', props: { datas: { text: '加载中' } } }, { icon: Loading, name: '加载中', kind: '加载服务' }],
    [{ type: 'ov-dialog', props: { datas: { text: '对话框' } } }, { icon: Document, name: '对话框', kind: '服务组件' }],
    [{ type: 'ov-dialog', props: { datas: {} } }, { icon: Document, name: 'ov-dialog', kind: '服务组件' }],
    [{ type: 'toString' }, { icon: Document, name: 'toString', kind: '服务组件' }]
  ])('%j', (node, expected) => {
    expect(serviceCardOf(node)).toEqual(expected)
  })
})
