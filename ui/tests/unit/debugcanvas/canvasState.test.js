import 'fake-indexeddb/auto'
import { describe, it, expect } from 'vitest'
import { reactive } from 'vue'
import { draggedPosition, resizedCanvas, resizedFrame } from '@/views/ExternalDevCanvas/canvasGeometry'
import { frameSizeFrom, propertiesFrom, refreshedProperties, refuseLibraryTag, syncMirror } from '@/views/ExternalDevCanvas/canvasComponent'

const CANVAS = { width: 600, height: 400 }

describe('frame and canvas geometry', () => {
  it('keeps a dragged frame inside the canvas on the 10 px grid', () => {
    const frame = { x: 100, y: 100, width: 300, height: 200 }
    expect(draggedPosition({ x: 2000, y: 113 }, { x: 0, y: 0 }, frame, CANVAS)).toEqual({ x: 300, y: 110 })
    expect(draggedPosition({ x: -50, y: -50 }, { x: 0, y: 0 }, frame, CANVAS)).toEqual({ x: 0, y: 0 })
  })

  it('pulls the west handle no further than the smallest width', () => {
    expect(resizedFrame('w', { x: 100, y: 100, width: 300, height: 200 }, 400, 0, { width: 1000, height: 800 })).toEqual({ x: 350, y: 100, width: 50, height: 200 })
    expect(resizedFrame('se', { x: 0, y: 0, width: 300, height: 200 }, 14, -500, CANVAS)).toEqual({ x: 0, y: 0, width: 310, height: 30 })
  })

  it('never makes the canvas smaller than 400 × 300', () => {
    expect(resizedCanvas('e', CANVAS, -900, 0)).toEqual({ width: 400, height: 400 })
    expect(resizedCanvas('n', CANVAS, 0, 900)).toEqual({ width: 600, height: 300 })
  })
})

describe('the property object', () => {
  it('fills the values a configuration without setStyle lacks', () => {
    expect(propertiesFrom({ component: 'ov-x', text: '按钮', unique_id: 'u1', version: '2.0.0' })).toEqual({
      id: 'external-u1', componentName: '', text: '按钮', disabled: false, backgroundColor: '#F56C6C', textColor: 'white',
      _componentType: 'ov-x', _version: '2.0.0', _description: undefined
    })
    expect(propertiesFrom({}).text).toBe('Button')
    expect(frameSizeFrom({ defaultSize: { width: 120, height: 0 } })).toEqual({ width: 120, height: 200 })
  })

  it('keeps what the user set when the configuration changes, taking new keys and the new version', () => {
    const shown = { ...propertiesFrom({ component: 'ov-x', version: '1.0.0', unique_id: 'u1', setStyle: { text: '原' } }), text: '用户改的' }
    const next = refreshedProperties(shown, { component: 'ov-x', version: '1.1.0', unique_id: 'u1', setStyle: { text: '新默认', size: 'large' } })
    expect(next).toMatchObject({ text: '用户改的', size: 'large', _version: '1.1.0', id: 'external-u1' })
  })

  it('mirrors exactly the keys and values of the property object', () => {
    const mirror = reactive({ gone: 1, text: 'a' })
    const kept = mirror
    syncMirror(mirror, { text: 'b', added: true })
    expect(mirror).toBe(kept)
    expect({ ...mirror }).toEqual({ text: 'b', added: true })
  })

  it.each(['ov-button', 'button', 'el-input', 'ov-title-bar'])('refuses the library tag %s', (tag) => {
    expect(() => refuseLibraryTag({ component: tag })).toThrow(`组件名称 "${tag}" 已被组件库中的组件使用`)
  })

  it('lets a tag of its own through', () => {
    expect(() => refuseLibraryTag({ component: 'ov-probe' })).not.toThrow()
  })
})
