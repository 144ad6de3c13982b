// "ov-title-bar" -> "OvTitleBar": each part's first character upper-cased,
// the rest kept as it is. Component names and page tags both follow it.
export function toPascalCase(type) {
  return String(type ?? '')
    .split('-')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('')
}
