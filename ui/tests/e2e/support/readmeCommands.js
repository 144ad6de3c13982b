// The command table of a library component's README ("与外部系统交互"):
// each row an action, the example data to send and the reply it promises.
// Tests send the rows as they stand, so a README cannot promise what its
// component does not answer.
import fs from 'node:fs'
import path from 'node:path'
import { uiRoot } from './paths.js'

export const libraryRoot = path.join(uiRoot, 'src/components/library')

// Every library component folder that has a README, as "basic/button".
export function libraryFolders() {
  return ['basic', 'service'].flatMap((kind) =>
    fs.readdirSync(path.join(libraryRoot, kind))
      .filter((folder) => fs.existsSync(path.join(libraryRoot, kind, folder, 'README.md')))
      .map((folder) => `${kind}/${folder}`)
  )
}

const HEADER = '| 动作 | data | 回复 |'
const spans = (cell) => [...cell.matchAll(/`([^`]+)`/g)].map((m) => m[1])

// A reply cell: "无"; one or more result types joined by "或"; or an event
// name, "事件：" and the shape of that event's data. "用户回答后" marks a
// reply that waits for the user.
function parseReply(cell) {
  if (cell === '无') return { kind: 'none' }
  const waitsForUser = cell.startsWith('用户回答后')
  const event = /^`([A-Za-z]+)` 事件：/.exec(cell)
  const types = spans(event ? cell.slice(event[0].length) : cell)
  if (!types.length) throw new Error(`reply without a type: ${cell}`)
  return { kind: event ? 'event' : 'response', eventType: event ? event[1] : 'response', types, waitsForUser }
}

// A data cell: "无", or a description whose example is the code after "如",
// else its first code.
function parseData(cell) {
  if (cell.startsWith('无')) return { hasData: false }
  const example = /如 `([^`]+)`/.exec(cell)?.[1] ?? spans(cell)[0]
  if (example === undefined) throw new Error(`data without an example: ${cell}`)
  return { hasData: true, data: JSON.parse(example) }
}

export function readmeCommands(folder) {
  const text = fs.readFileSync(path.join(libraryRoot, folder, 'README.md'), 'utf8')
  const section = /^## 与外部系统交互\n([\s\S]*?)(?=^## |(?![\s\S]))/m.exec(text)?.[1] ?? ''
  const lines = section.split('\n')
  const start = lines.indexOf(HEADER)
  if (start < 0) throw new Error(`${folder}: README has no command table`)
  const rows = []
  for (const line of lines.slice(start + 2)) {
    if (!line.startsWith('|')) break
    const [action, data, reply] = line.slice(1, -1).split(' | ').map((cell) => cell.trim())
    rows.push({ action, ...parseData(data), reply: parseReply(reply) })
  }
  return rows
}

const KINDS = {
  string: (v) => typeof v === 'string',
  number: (v) => typeof v === 'number',
  boolean: (v) => typeof v === 'boolean',
  array: Array.isArray,
  object: (v) => v !== null && typeof v === 'object' && !Array.isArray(v),
  null: (v) => v === null
}

// A type of the table: a kind above, or "{ a, b }", an object holding these keys.
export function matchesType(type, value) {
  const shape = /^\{(.*)\}$/.exec(type)
  if (shape) {
    const keys = shape[1].split(',').map((key) => key.trim()).filter(Boolean)
    return KINDS.object(value) && keys.every((key) => Object.hasOwn(value, key))
  }
  if (!KINDS[type]) throw new Error(`unknown type ${type}`)
  return KINDS[type](value)
}
