// The preset groups of the colour field; the last group holds the special
// values, each with a kind that decides how its swatch is drawn.
export const PRESET_GROUPS = [
  { name: '经典主题', colors: [['深蓝', '#2e3440'], ['暗灰', '#3c4043'], ['深紫', '#5d4e75'], ['深绿', '#2d5a27'], ['深红', '#8b0000']] },
  { name: '现代风格', colors: [['科技蓝', '#1890ff'], ['成功绿', '#52c41a'], ['警告橙', '#faad14'], ['危险红', '#ff4d4f'], ['紫罗兰', '#722ed1']] },
  { name: '柔和色调', colors: [['薄荷绿', '#b7eb8f'], ['天空蓝', '#91d5ff'], ['蜜桃粉', '#ffadd2'], ['薰衣草', '#d3adf7'], ['柠檬黄', '#fffb8f']] },
  { name: '商务色彩', colors: [['商务蓝', '#0050b3'], ['专业灰', '#595959'], ['高端黑', '#262626'], ['纯白', '#ffffff'], ['银灰', '#bfbfbf']] },
  { name: '渐变起点', colors: [['日出橙', '#ff7a45'], ['黄昏紫', '#9254de'], ['海洋蓝', '#13c2c2'], ['森林绿', '#389e0d'], ['玫瑰红', '#eb2f96']] },
  {
    name: '特殊颜色',
    colors: [['清除颜色', '', 'empty'], ['透明', 'transparent', 'transparent'], ['继承', 'inherit', 'inherit'], ['当前色', 'currentColor', 'current'], ['初始值', 'initial', 'initial']]
  }
].map((group) => ({ name: group.name, colors: group.colors.map(([name, value, kind]) => ({ name, value, kind: kind ?? '' })) }))

export const SPECIAL_SYMBOLS = { empty: '∅', transparent: '◇', inherit: '↑', current: '●', initial: '◦' }

export const PREDEFINE_COLORS = ['#ff4500', '#ff8c00', '#ffd700', '#90ee90', '#00ced1', '#1e90ff', '#c71585', '#ff1493', '#00ff00', '#ffff00']

const WHITE = new Set(['#fff', '#ffffff', 'white'])
export const isWhite = (value) => WHITE.has(String(value).toLowerCase())
