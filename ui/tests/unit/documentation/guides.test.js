// The guides' examples hold as printed: C# hosts decode a message only once
// its bytes are all in and can be run, and each command sent to a component
// is an action that component's README lists.
import { describe, it, expect } from 'vitest'
import fs from 'node:fs'
import path from 'node:path'
import { readmeCommands } from '../../e2e/support/readmeCommands.js'

const docs = path.resolve(__dirname, '../../../src/docs')
const guides = fs.readdirSync(docs).filter((name) => name.endsWith('.md')).map((name) => ({ name, text: fs.readFileSync(path.join(docs, name), 'utf8') }))
const blocks = (language) => guides.flatMap(({ name, text }) =>
  [...text.matchAll(new RegExp('```' + language + '\\n([\\s\\S]*?)```', 'g'))].map((m) => ({ name, code: m[1], at: m.index, text })))

describe('the C# host examples', () => {
  const receiving = blocks('csharp').filter(({ code }) => code.includes('ReceiveAsync'))

  it('exist in the guides', () => {
    expect(receiving.length).toBeGreaterThan(0)
  })

  // a frame over the buffer splits a character's UTF-8 bytes between two reads
  it('collect every read of a message before decoding it', () => {
    for (const { name, code } of receiving) {
      const loops = [...code.matchAll(/do\s*\{([\s\S]*?)\}\s*while\s*\(!result\.EndOfMessage\)/g)].map((m) => m[1])
      expect(loops.length, name).toBeGreaterThan(0)
      for (const body of loops) expect(body, name).not.toMatch(/GetString|Decoder|GetChars/)
    }
  })

  it('run as printed: top-level statements or a class with its Main, on the runtime the text before them names', () => {
    for (const { name, code, at, text } of receiving) {
      const declaresClass = /^public class /m.test(code)
      if (declaresClass) expect(code, name).toMatch(/static async Task Main\(string\[\] args\)/)
      const before = text.slice(0, at).split('\n').slice(-4).join('\n')
      expect(before, name).toMatch(/\.NET 6/)
    }
  })
})

describe('commands the guides send to components', () => {
  // the components the guides' examples name, by their component names
  const FOLDERS = { username: 'basic/input', orderTable: 'basic/basictable', loginButton: 'basic/button' }
  const sent = guides.flatMap(({ name, text }) =>
    [...text.matchAll(/sendMessageToComponent\('([^']+)', '([^']+)'/g)].map((m) => ({ name, component: m[1], action: m[2] })))

  it('are actions that the component\'s README lists', () => {
    expect(sent.length).toBeGreaterThan(0)
    for (const { name, component, action } of sent) {
      expect(Object.hasOwn(FOLDERS, component), `${name}: ${component}`).toBe(true)
      expect(readmeCommands(FOLDERS[component]).map((row) => row.action), `${name}: ${component} ${action}`).toContain(action)
    }
  })
})
