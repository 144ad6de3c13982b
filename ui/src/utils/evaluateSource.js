// Evaluates the text of a JavaScript expression (an object literal, say) and
// answers its value; the line breaks keep a trailing line comment from
// swallowing the closing parenthesis.
export function evaluateExpression(text, scope = {}) {
  const names = Object.keys(scope)
  return new Function(...names, `return (\n${text}\n)`)(...names.map((name) => scope[name]))
}
