// A background colour seen through the window's opacity setting (0 to 100).

const NAMED_COLORS = {
  white: '#ffffff', black: '#000000', red: '#ff0000', green: '#008000', blue: '#0000ff', yellow: '#ffff00',
  cyan: '#00ffff', magenta: '#ff00ff', silver: '#c0c0c0', gray: '#808080', grey: '#808080', maroon: '#800000',
  olive: '#808000', lime: '#00ff00', aqua: '#00ffff', teal: '#008080', navy: '#000080', fuchsia: '#ff00ff',
  purple: '#800080'
}

function hexWithAlpha(color, alpha) {
  const digits = color.slice(1)
  let pairs
  if (digits.length === 3) pairs = [...digits].map((d) => d + d)
  else if (digits.length === 6) pairs = [0, 2, 4].map((i) => digits.slice(i, i + 2))
  else return color
  const [r, g, b] = pairs.map((pair) => parseInt(pair, 16))
  return `rgba(${r}, ${g}, ${b}, ${alpha})`
}

export function colorWithOpacity(color, opacity) {
  if (typeof color !== 'string' || opacity >= 100) return color
  const alpha = opacity / 100
  if (color.startsWith('#')) return hexWithAlpha(color, alpha)
  if (color.startsWith('rgb')) {
    const inner = color.slice(color.indexOf('(') + 1, color.lastIndexOf(')'))
    const [r, g, b] = inner.split(',').map((part) => parseInt(part, 10))
    return `rgba(${r}, ${g}, ${b}, ${alpha})`
  }
  if (color.startsWith('hsl')) {
    console.warn('[RightPanel] HSL颜色格式，建议使用RGB或十六进制格式以获得更好的透明度支持')
    return color
  }
  const named = NAMED_COLORS[color.toLowerCase()]
  return named ? hexWithAlpha(named, alpha) : color
}
