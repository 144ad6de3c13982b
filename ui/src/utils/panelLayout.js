// Widths of the editor's side panels and the centre area, in px.
export const PANELS = {
  left: { initial: 220, min: 220, max: 500, key: 'leftPanelWidth', legacyKey: 'orvane_leftPanelWidth', saveFailure: '[App] 保存左侧面板宽度失败:' },
  right: { initial: 250, min: 250, max: 500, key: 'rightPanelWidth', legacyKey: 'orvane_rightPanelWidth', saveFailure: '[App] 保存右侧面板宽度失败:' }
}

const clamp = (value, { min, max }) => Math.max(min, Math.min(max, value))

// The left splitter sits on the panel's right edge, the right one on its left
// edge: moving the pointer right widens the left panel and narrows the right.
export const resizedLeftWidth = (width, delta) => clamp(width + delta, PANELS.left)
export const resizedRightWidth = (width, delta) => clamp(width - delta, PANELS.right)
