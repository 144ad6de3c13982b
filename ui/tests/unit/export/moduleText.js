// Runs the text of a small generated ES module inside the test: its import
// lines are dropped and the given values stand in for what they imported;
// answers the module's exports.
export function evaluateModule(text, imports = {}) {
  const names = Object.keys(imports)
  const exported = [...text.matchAll(/^export (?:const|let|function) (\w+)/gm)].map((match) => match[1])
  const body = text
    .replace(/^import[^\n]*\n/gm, '')
    .replace(/^export default ([^\n;]+);?$/m, '__exports.default = $1;')
    .replace(/^export (const|let|function) /gm, '$1 ')
  const source = `const __exports = {};\n${body}\n${exported.map((name) => `__exports.${name} = ${name};`).join('\n')}\nreturn __exports;`
  return new Function(...names, source)(...names.map((name) => imports[name]))
}
