import { describe, it, expect, vi } from 'vitest'
import {
  droppedNode, keyboardSnap, resizedRect, resizedWindow, snapToGrid, translucent, windowLook
} from '@/components/CanvasArea/canvasGeometry.js'
import { parsePx } from '@/utils/length.js'

describe('lengths and the grid', () => {
  it.each([[12, 12], ['12.5px', 12.5], ['12', 0], ['auto', 0], ['100%', 0], ['xpx', 0]])('parsePx(%j) is %j', (v, n) => {
    expect(parsePx(v)).toBe(n)
  })
  it.each([[12, 10], [12.4, 10], [12.5, 15], [13, 15], [-2.5, 0], [-3, -5]])('%j snaps to %j', (v, n) => {
    expect(snapToGrid(v, 5)).toBe(n)
  })
})

describe('palette drop node', () => {
  const data = { type: 'ov-card', name: 'card', defaultProps: { datas: { a: 1 }, _isDatabaseComponent: true, _databaseId: 'db1' } }
  it.each([
    ['a configured size', { defaultSize: { width: 400, height: 200 } }, ['400px', '200px']],
    ['a zero width', { defaultSize: { width: 0, height: 200 } }, ['300px', '200px']],
    ['no configuration', null, ['300px', '200px']]
  ])('takes %s', (_, config, size) => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    const node = droppedNode(data, { x: 12, y: 13 }, 5, config, true)
    expect(node.style).toEqual({ position: 'absolute', left: '10px', top: '15px', width: size[0], height: size[1] })
    expect(node.children).toEqual([])
    expect(node.props).toEqual({ datas: { a: 1 }, _isDatabaseComponent: true, _databaseId: 'db1' })
  })
  it('gives a non-container no children', () => {
    expect(droppedNode({ type: 'el-button' }, { x: 0, y: 0 }, 5, null, false)).not.toHaveProperty('children')
  })
})

describe('window look', () => {
  it.each([
    ['#abc', 50, 'rgba(170, 187, 204, 0.5)'],
    ['#102030', 20, 'rgba(16, 32, 48, 0.2)'],
    ['rgb(1, 2, 3)', 10, 'rgba(1, 2, 3, 0.1)'],
    ['#abc', 100, '#abc'],
    ['#abc', 0, '#abc'],
    ['red', 50, 'red']
  ])('%s at opacity %i is %s', (color, opacity, out) => {
    expect(translucent(color, opacity)).toBe(out)
  })
  it('draws the frame as an inset shadow and falls back to 4 px corners', () => {
    expect(windowLook({ borderWidth: 2, borderRadius: 0 })).toEqual({ backgroundImage: 'none', borderRadius: '4px', boxShadow: 'inset 0 0 0 2px #cccccc' })
    expect(windowLook({ backgroundImage: 'a.png', borderRadius: 8 })).toMatchObject({
      backgroundImage: 'url(a.png)', backgroundRepeat: 'no-repeat', backgroundSize: 'auto', backgroundPosition: 'center center', borderRadius: '8px', boxShadow: 'none'
    })
  })
})

describe('resizing', () => {
  const start = { left: 100, top: 100, width: 60, height: 40 }
  it.each([
    ['w', 50, 0, { left: 130, top: 100, width: 30, height: 40 }],
    ['w', -20, 0, { left: 80, top: 100, width: 80, height: 40 }],
    ['e', -100, 0, { left: 100, top: 100, width: 30, height: 40 }],
    ['n', 0, 30, { left: 100, top: 110, width: 60, height: 30 }],
    ['se', 15, 25, { left: 100, top: 100, width: 75, height: 65 }]
  ])('%s by (%i, %i)', (d, dx, dy, out) => {
    expect(resizedRect(d, start, dx, dy)).toEqual(out)
  })
  it.each([
    ['se', -800, -800, { width: 100, height: 100 }],
    ['w', -50, 0, { width: 650, height: 400 }],
    ['n', 0, 12, { width: 600, height: 390 }]
  ])('the window by %s (%i, %i)', (d, dx, dy, out) => {
    expect(resizedWindow(d, { width: 600, height: 400 }, dx, dy, 5)).toEqual(out)
  })
})

describe('arrow keys against a guide at 100', () => {
  it.each([
    ['104 left by 1 jumps on', 104, 103, 1, -1, 100],
    ['100 left by 1 leaves', 100, 99, 1, -1, 99],
    ['100 right by 1 leaves', 100, 101, 1, 1, 101],
    ['99 left by 1 goes on', 99, 98, 1, -1, 98],
    ['the other axis snaps from afar', 97, 97, 1, 0, 100],
    ['the other axis within a step stays', 100.5, 100.5, 1, 0, 100.5]
  ])('%s', (_, from, next, step, sign, out) => {
    expect(keyboardSnap(from, next, 100, step, sign)).toBe(out)
  })
})
