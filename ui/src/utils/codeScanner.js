// A small scanner for JavaScript source that knows where strings, template
// literals (with their ${...} code), regular expressions and comments begin
// and end, so that a "//" inside a quoted web address is never taken for a
// comment and a brace inside a text is never counted.

const REGEX_AFTER_WORDS = new Set(['return', 'typeof', 'instanceof', 'in', 'of', 'new', 'delete', 'void', 'throw', 'case', 'do', 'else', 'yield', 'await'])
const REGEX_AFTER_PUNCTUATION = '(,=:[!&|?{};+-*%<>~^'

// A "/" starts a regular expression when no value stands before it.
function regexCanStart(code) {
  const trimmed = code.replace(/\s+$/, '')
  if (trimmed === '') return true
  const last = trimmed.at(-1)
  if (REGEX_AFTER_PUNCTUATION.includes(last)) return true
  const word = /[A-Za-z_$][\w$]*$/.exec(trimmed)
  return !!word && REGEX_AFTER_WORDS.has(word[0])
}

function endOfQuoted(text, start, quote) {
  for (let i = start + 1; i < text.length; i++) {
    if (text[i] === '\\') i++
    else if (text[i] === quote) return i + 1
    else if (text[i] === '\n') return -1
  }
  return -1
}

function endOfRegex(text, start) {
  let inClass = false
  for (let i = start + 1; i < text.length; i++) {
    const c = text[i]
    if (c === '\\') i++
    else if (c === '\n') return -1
    else if (inClass) inClass = c !== ']'
    else if (c === '[') inClass = true
    else if (c === '/') {
      let end = i + 1
      while (end < text.length && /[a-z]/i.test(text[end])) end++
      return end
    }
  }
  return -1
}

// Splits source into segments {kind, text}: "code", "string", "template",
// "regex", "comment". `complete` is false when a string, template literal,
// regular expression or block comment runs to the end unclosed.
export function scanCode(text) {
  const segments = []
  let complete = true
  let code = ''
  // Each entry is a "{" opened inside code; `template` marks the one that
  // opened a ${...} and returns to template text when it closes.
  const braces = []
  const flush = () => {
    if (code) segments.push({ kind: 'code', text: code })
    code = ''
  }
  // The code before the current position back to the last text or expression;
  // a text or expression just before means a value stands there.
  const precedingCode = () => {
    if (code.trim()) return code
    const last = segments.findLast((segment) => segment.kind !== 'comment')
    if (!last) return ''
    return last.kind === 'code' ? last.text : 'value'
  }
  const push = (kind, part) => {
    flush()
    segments.push({ kind, text: part })
  }
  // Template text from `start` (just after "`" or "}") up to "`" or "${".
  const templateRun = (start) => {
    for (let i = start; i < text.length; i++) {
      if (text[i] === '\\') i++
      else if (text[i] === '`') return { end: i + 1, closed: true }
      else if (text[i] === '$' && text[i + 1] === '{') return { end: i + 2, closed: false }
    }
    return { end: -1 }
  }

  let i = 0
  while (i < text.length) {
    const c = text[i]
    const next = text[i + 1]
    if (c === '/' && next === '/') {
      const end = text.indexOf('\n', i)
      push('comment', text.slice(i, end < 0 ? text.length : end))
      i = end < 0 ? text.length : end
    } else if (c === '/' && next === '*') {
      const end = text.indexOf('*/', i + 2)
      if (end < 0) complete = false
      push('comment', text.slice(i, end < 0 ? text.length : end + 2))
      i = end < 0 ? text.length : end + 2
    } else if (c === '"' || c === "'" || (c === '/' && regexCanStart(precedingCode()))) {
      const end = c === '/' ? endOfRegex(text, i) : endOfQuoted(text, i, c)
      if (end < 0 && c === '/') {
        code += c
        i++
        continue
      }
      if (end < 0) complete = false
      push(c === '/' ? 'regex' : 'string', text.slice(i, end < 0 ? text.length : end))
      i = end < 0 ? text.length : end
    } else if (c === '`' || (c === '}' && braces.at(-1) === 'template')) {
      if (c === '}') braces.pop()
      const run = templateRun(i + 1)
      if (run.end < 0) {
        complete = false
        push('template', text.slice(i))
        i = text.length
      } else {
        push('template', text.slice(i, run.end))
        if (!run.closed) braces.push('template')
        i = run.end
      }
    } else {
      if (c === '{') braces.push('code')
      else if (c === '}') braces.pop()
      code += c
      i++
    }
  }
  flush()
  if (braces.includes('template')) complete = false
  return { segments, complete }
}

// Removes line and block comments outside strings, templates and regular
// expressions; the line break that ends a line comment stays.
export function stripComments(text) {
  return scanCode(text).segments.filter((segment) => segment.kind !== 'comment').map((segment) => segment.text).join('')
}

const CLOSERS = { ')': '(', ']': '[', '}': '{' }

// "(", "[" and "{" close in order in the code; texts and comments are skipped.
export function bracketsBalanced(text) {
  const { segments, complete } = scanCode(text)
  if (!complete) return false
  const open = []
  for (const segment of segments) {
    if (segment.kind !== 'code') continue
    for (const c of segment.text) {
      if (c === '(' || c === '[' || c === '{') open.push(c)
      else if (Object.hasOwn(CLOSERS, c) && open.pop() !== CLOSERS[c]) return false
    }
  }
  return open.length === 0
}

// The index of the "}" that closes the "{" at `open`, counting only braces of
// code (not of texts, templates or comments); -1 when it never closes.
export function matchingBrace(text, open) {
  let depth = 0
  let offset = open
  for (const segment of scanCode(text.slice(open)).segments) {
    if (segment.kind === 'code') {
      for (let i = 0; i < segment.text.length; i++) {
        if (segment.text[i] === '{') depth++
        else if (segment.text[i] === '}' && --depth === 0) return offset + i
      }
    }
    offset += segment.text.length
  }
  return -1
}
