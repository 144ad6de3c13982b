// Reads the object a component's "config.js" exports. Authors write it in
// several shapes, so the reading falls back step by step and never fails.
import { evaluateExpression } from '@/utils/evaluateSource.js'

const TAG = '[ExternalDevService]'

const PATTERN_DEFAULTS = Object.freeze({
  component: 'ov-unknown-component', type: '1-1', text: '外部组件', description: '', icon: 'el-icon-component'
})

const FAILED_CONFIG = Object.freeze({
  component: 'ov-unknown-component', type: '1-1', text: '解析失败的组件', description: '配置文件解析失败', icon: 'el-icon-warning'
})

const PATTERN_KEYS = ['component', 'text', 'description', 'type']

const isObject = (value) => value !== null && typeof value === 'object'

function asObject(value) {
  if (!isObject(value)) throw new Error('配置不是对象')
  return value
}

// The default export as an expression, with the comments taken out. The
// line-comment rule also cuts "//" inside strings (web addresses); such texts
// fail here and are read by the module form.
function readExpression(text) {
  const bare = text.trim().replace(/\/\*[\s\S]*?\*\//g, '').replace(/\/\/.*$/gm, '').trim()
  const marker = bare.indexOf('export default')
  if (marker >= 0) {
    const expression = bare.slice(marker + 'export default'.length).trim().replace(/;$/, '')
    return asObject(evaluateExpression(expression))
  }
  if (bare.startsWith('{') && bare.endsWith('}')) return asObject(evaluateExpression(bare))
  throw new Error('无法识别的配置格式')
}

function readModule(text) {
  let body = text.replace(/export\s+default\s*/, 'module.exports = ')
  if (!body.trimEnd().endsWith(';')) body = `${body}\n;`
  const module = { exports: {} }
  const run = new Function('exports', 'module', 'console', 'Object', 'Array', 'String', 'Number', 'Boolean', `${body}\nreturn module.exports`)
  return run(module.exports, module, console, Object, Array, String, Number, Boolean) || {}
}

function readPatterns(text) {
  const found = {}
  for (const key of PATTERN_KEYS) {
    const match = new RegExp(`${key}\\s*:\\s*(['"\`])(.*?)\\1`).exec(text)
    if (match) found[key] = match[2]
  }
  if (!Object.keys(found).length) throw new Error('未找到任何配置项')
  return { ...PATTERN_DEFAULTS, props: {}, ...found }
}

export function parseComponentConfig(text) {
  const source = typeof text === 'string' ? text : ''
  try {
    return readExpression(source)
  } catch (error) {
    console.error(`${TAG} 主要解析方案失败:`, error.message)
  }
  try {
    return asObject(readModule(source))
  } catch (error) {
    console.error(`${TAG} 降级方案1失败:`, error.message)
  }
  try {
    return readPatterns(source)
  } catch (error) {
    console.error(`${TAG} 所有解析方案都失败:`, error.message)
  }
  return { ...FAILED_CONFIG, props: {} }
}
