// Evaluates the text of a JavaScript expression (an object literal, say) and
// answers its value; the line breaks keep a trailing line comment from
// swallowing the closing parenthesis.
export function evaluateExpression(text, scope = {}) {
  const names = Object.keys(scope)
  return new Function(...names, `return (\n${text}\n)`)(...names.map((name) => scope[name]))
}

// The registry's reading of a record's configuration text; unlike the run-time
// compiler it has no substitutes: a text it cannot read throws.
export function evaluateConfigText(text) {
  const source = String(text ?? '')
  if (!source.includes('export default')) return evaluateExpression(source)
  const brace = /export default\s+\{/.exec(source)
  if (brace) {
    const start = brace.index + brace[0].length - 1
    return evaluateExpression(source.slice(start, source.lastIndexOf('}') + 1))
  }
  return evaluateExpression(source.replace(/export default\s+/, ''))
}
