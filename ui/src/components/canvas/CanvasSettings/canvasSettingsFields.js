// The canvas settings' fields: their start values, choices, how they are read
// from a stored window style or the drawn canvas, and the look they give it.
import { windowLook } from '@/components/canvas/CanvasArea/canvasGeometry.js'

export const CANVAS_STYLE_START = Object.freeze({
  backgroundColor: '#ffffff',
  backgroundImage: '',
  backgroundRepeat: 'no-repeat',
  backgroundSize: 'auto',
  backgroundPosition: 'center center',
  opacity: 100,
  borderWidth: 0,
  borderStyle: 'solid',
  borderColor: '#cccccc',
  borderRadius: 4
})

export const CANVAS_STYLE_KEYS = Object.freeze(Object.keys(CANVAS_STYLE_START))

export const REPEAT_OPTIONS = [['不重复', 'no-repeat'], ['重复', 'repeat'], ['水平重复', 'repeat-x'], ['垂直重复', 'repeat-y']]
export const SIZE_OPTIONS = [['自动', 'auto'], ['覆盖', 'cover'], ['包含', 'contain'], ['100%', '100% 100%']]
export const POSITION_OPTIONS = [
  ['居中', 'center center'], ['左上', 'left top'], ['右上', 'right top'], ['左下', 'left bottom'],
  ['右下', 'right bottom'], ['顶部居中', 'center top'], ['底部居中', 'center bottom']
]
export const BACKGROUND_SELECTS = [
  ['背景重复', 'backgroundRepeat', REPEAT_OPTIONS],
  ['背景尺寸', 'backgroundSize', SIZE_OPTIONS],
  ['背景位置', 'backgroundPosition', POSITION_OPTIONS]
]
export const BORDER_STYLES = ['none', 'solid', 'dashed', 'dotted', 'double']

export const canvasElementOf = (canvasId) => document.querySelector(`[data-canvas-id="${canvasId || 'canvas-default'}"]`)

const missing = (value) => value === undefined || value === null || value === ''

// A stored 0 stays 0; only a missing or empty value takes the start value.
export function fieldsFromCanvasStyle(style) {
  return Object.fromEntries(CANVAS_STYLE_KEYS.map((key) => [key, missing(style[key]) ? CANVAS_STYLE_START[key] : style[key]]))
}

const wholePixels = (text, fallback) => {
  const n = parseInt(text, 10)
  return Number.isFinite(n) ? n : fallback
}

// Fields of a window without a stored style, from its drawn canvas; the image
// and the fields that have no computed counterpart keep their values.
export function fieldsFromComputedStyle(computed, fields) {
  return {
    ...fields,
    backgroundColor: computed.backgroundColor || '#ffffff',
    borderWidth: wholePixels(computed.borderWidth, 0),
    borderStyle: computed.borderStyle || 'solid',
    borderColor: computed.borderColor || '#cccccc',
    borderRadius: wholePixels(computed.borderRadius, 4)
  }
}

// The window look of the canvas (one rule with the canvas area's), over any
// frame and opacity the element was drawn with: the border is drawn as an
// inset shadow so that it takes no room from the window's content.
export function canvasElementLook(fields) {
  return { ...windowLook(fields), opacity: '', border: 'none' }
}
