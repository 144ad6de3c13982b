import { describe, it, expect, vi } from 'vitest'
import {
  droppedNode, groupLabelTop, keyboardSnap, resizedRect, resizedStyle, resizedWindow, snapToGrid, windowLook
} from '@/components/canvas/CanvasArea/canvasGeometry.js'
import { canvasElementLook, fieldsFromCanvasStyle } from '@/components/canvas/CanvasSettings/canvasSettingsFields.js'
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
  // The canvas and its settings draw a stored window style alike.
  it.each([
    [{ backgroundColor: '#abc', opacity: 50 }, 'rgba(170, 187, 204, 0.5)', '4px'],
    [{ backgroundColor: 'rgb(1, 2, 3)', opacity: 10, borderRadius: 8 }, 'rgba(1, 2, 3, 0.1)', '8px'],
    [{ backgroundColor: '#abc', opacity: 100, borderRadius: 0 }, '#abc', '0px'],
    [{ backgroundColor: '#abc', opacity: 0 }, 'rgba(170, 187, 204, 0)', '4px'],
    [{ backgroundColor: 'red', opacity: 50, borderRadius: '' }, 'rgba(255, 0, 0, 0.5)', '4px'],
    [{ backgroundColor: '#102030' }, '#102030', '4px']
  ])('%j has background %s and corners %s on the canvas and in its settings', (style, background, radius) => {
    expect(windowLook(style)).toMatchObject({ backgroundColor: background, borderRadius: radius })
    expect(canvasElementLook(fieldsFromCanvasStyle(style))).toMatchObject({ backgroundColor: background, borderRadius: radius })
  })
  it('draws the frame as an inset shadow', () => {
    expect(windowLook({ borderWidth: 2 })).toEqual({ backgroundImage: 'none', borderRadius: '4px', boxShadow: 'inset 0 0 0 2px #cccccc' })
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
  // Whatever the guides suggest for the others, a grip writes only the edges it moves, on the grid.
  it.each([
    ['e', { left: 13, top: 7, width: 121, height: 40 }, { width: '120px' }],
    ['s', { left: 13, top: 7, width: 60, height: 52 }, { height: '50px' }],
    ['nw', { left: 12, top: 8, width: 61, height: 42 }, { left: '10px', top: '10px', width: '60px', height: '40px' }],
    ['w', { left: 31, top: 7, width: 44, height: 40 }, { left: '30px', width: '45px' }]
  ])('a %s grip over %j writes %j', (d, rect, out) => {
    expect(resizedStyle(d, rect, 5)).toEqual(out)
  })
  it.each([
    ['se', -800, -800, { width: 100, height: 100 }]
  ])('the window by %s (%i, %i) stays at least 100 x 100', (d, dx, dy, out) => {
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

describe('the group frame label', () => {
  const label = { width: 150, height: 20 }
  const titleBar = { left: 0, top: 0, width: 600, height: 32 }
  it.each([
    ['room above', { left: 20, top: 100, width: 120, height: 40 }, [titleBar], -28],
    ['a node above', { left: 20, top: 40, width: 120, height: 40 }, [titleBar], 46],
    ['the window edge above', { left: 0, top: 0, width: 120, height: 40 }, [], 46],
    ['nodes above and below', { left: 20, top: 40, width: 120, height: 40 }, [titleBar, { left: 0, top: 90, width: 600, height: 40 }], -28],
    ['a group as tall as the window', { left: 0, top: 10, width: 120, height: 580 }, [], 2]
  ])('with %s goes to %j', (_, bounds, obstacles, top) => {
    expect(groupLabelTop(bounds, label, 600, obstacles)).toBe(top)
  })
})
