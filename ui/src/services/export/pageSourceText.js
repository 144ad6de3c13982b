// A design's values and texts as source: every text is a quoted literal or
// escaped markup, never code; only the generator's own expressions stand
// unquoted.

// A piece of source the generator itself wrote (an image variable); the only
// thing the serializer writes unquoted.
export class SourceExpression {
  constructor(code) {
    this.code = code
  }
}

// A JSON literal that cannot end a script block or open a tag.
export const stringLiteral = (text) => {
  const literal = JSON.stringify(String(text))
  return literal.includes('<') ? literal.replace(/</g, '\\u003c') : literal
}

// Members that a JSON document cannot hold: left out of objects and written
// as null in lists, as JSON text would have them.
const notJson = (value) => value === undefined || typeof value === 'function' || typeof value === 'symbol'

const indents = []
export const indent = (depth) => (indents[depth] ??= ' '.repeat(2 * depth))

// Pieces go to one list joined once: joining at every level would copy a
// deep value's text once per level.
function writeValue(value, depth, out) {
  if (value === null) out.push('null')
  else if (value === undefined) out.push('undefined')
  else if (value instanceof SourceExpression) out.push(value.code)
  else if (typeof value === 'boolean') out.push(String(value))
  else if (typeof value === 'number') out.push(Number.isFinite(value) ? String(value) : 'null')
  else if (typeof value === 'string') out.push(stringLiteral(value))
  else if (typeof value !== 'object') out.push('undefined')
  else if (Array.isArray(value)) writeList(value, depth, out)
  else writeObject(value, depth, out)
}

function writeList(list, depth, out) {
  if (list.length === 0) {
    out.push('[]')
    return
  }
  out.push('[\n')
  for (let i = 0; i < list.length; i += 1) {
    if (i > 0) out.push(',\n')
    out.push(indent(depth + 1))
    if (notJson(list[i])) out.push('null')
    else writeValue(list[i], depth + 1, out)
  }
  out.push('\n', indent(depth), ']')
}

function writeObject(object, depth, out) {
  let first = true
  for (const key of Object.keys(object)) {
    const item = object[key]
    if (notJson(item)) continue
    out.push(first ? '{\n' : ',\n', indent(depth + 1), stringLiteral(key), ': ')
    writeValue(item, depth + 1, out)
    first = false
  }
  out.push(first ? '{}' : `\n${indent(depth)}}`)
}

const holdsExpression = (value) =>
  value instanceof SourceExpression ||
  (typeof value === 'object' && value !== null && Object.values(value).some(holdsExpression))

// Without a source expression inside, the engine's JSON writer gives the
// same text. A value nested `depth` lists deep comes out indented below
// `depth`, which costs less than indenting its text afterwards.
export function jsonText(value, depth = 0) {
  if (notJson(value)) return 'undefined'
  let nested = value
  for (let level = 0; level < depth; level += 1) nested = [nested]
  const text = JSON.stringify(nested, null, 2)
  if (text === undefined) return 'undefined'
  // each level opens with "[\n" and its indent and closes with "\n", the
  // indent of the level above and "]"
  const start = 2 * depth + depth * (depth + 1)
  const end = text.length - (2 * depth + depth * (depth - 1))
  const body = depth === 0 ? text : text.slice(start, end)
  return body.includes('<') ? body.replace(/</g, '\\u003c') : body
}

export function serializeWithExpressions(value, depth = 0) {
  if (!holdsExpression(value)) return jsonText(value, depth)
  const out = []
  writeValue(value, depth, out)
  return out.join('')
}

// Text between tags: the template compiler reads neither a tag nor an
// interpolation out of it.
export const escapeTemplateText = (text) =>
  String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/\{/g, '&#123;')
    .replace(/\}/g, '&#125;')
