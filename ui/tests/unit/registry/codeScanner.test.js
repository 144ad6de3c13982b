import { describe, it, expect } from 'vitest'
import { stripComments, bracketsBalanced } from '@/utils/codeScanner'

describe('comment stripping', () => {
  it.each([
    ['a // note\nb', 'a \nb'],
    ['a /* x */ b', 'a  b'],
    ["u: 'http://example.invalid/a' // home", "u: 'http://example.invalid/a' "],
    ['u: "//cdn.example.invalid"', 'u: "//cdn.example.invalid"'],
    ['t: `see http://x/${y // inner\n} /* kept */`', 't: `see http://x/${y \n} /* kept */`'],
    ["s: 'it\\'s // still text'", "s: 'it\\'s // still text'"],
    ['r: /https?:\\/\\//.test(v) // check', 'r: /https?:\\/\\//.test(v) '],
    ['half = a / b // divide', 'half = a / b '],
    ['q = "a" / 2 // after a text', 'q = "a" / 2 '],
    ['x = [/\\/\\//]', 'x = [/\\/\\//]'],
    ['/* a */ /* b */ c', '  c']
  ])('%j -> %j', (source, expected) => {
    expect(stripComments(source)).toBe(expected)
  })
})

describe('bracket check', () => {
  it.each([
    ['{ a: [1, (2)] }', true],
    ['{ a: "}" }', true],
    ["{ a: '{' }", true],
    ['{ t: `{${ { b: 1 }.b }` }', true],
    ['{ t: `}` }', true],
    ['{ r: /[}]/ }', true],
    ['{ a: 1 // }\n}', true],
    ['{ a: 1 /* } */ }', true],
    ['{ a: [1 }', false],
    ['{ a: 1 ', false],
    ['{ a: "unclosed }', false],
    ['{ t: `unclosed }', false],
    [')', false]
  ])('%j -> %s', (source, expected) => {
    expect(bracketsBalanced(source)).toBe(expected)
  })
})
