import { describe, it, expect } from 'vitest'
import { AnsiToHtmlConverter } from '@/utils/ansiToHtml.js'

const ESC = '\x1b'
const sgr = (params) => `${ESC}[${params}m`
const converter = new AnsiToHtmlConverter()

describe('colour codes become styled spans', () => {
  it.each([
    ['a colour, then a reset', `${sgr(31)}red${sgr(0)}plain`, '<span style="color: #cd3131">red</span>plain'],
    ['bold and colour together', `${sgr('1;32')}ok`, '<span style="color: #00bc00; font-weight: bold">ok</span>'],
    ['an empty list resets', `${sgr(33)}a${sgr('')}b`, '<span style="color: #cdcd00">a</span>b'],
    ['an empty part counts as 0', `${sgr(34)}a${sgr(';1')}b`, '<span style="color: #0451a5">a</span><span style="font-weight: bold">b</span>'],
    ['bright foreground and background', `${sgr('97;101')}!`, '<span style="color: #ffffff; background-color: #f14c4c">!</span>'],
    ['normal background', `${sgr(40)}x`, '<span style="background-color: #000000">x</span>'],
    ['dim, italic, underline in the fixed order', `${sgr('4;3;2')}x`, '<span style="opacity: 0.6; text-decoration: underline; font-style: italic">x</span>'],
    ['22, 23, 24 undo their codes', `${sgr('1;2;3;4')}a${sgr('22;23;24')}b`, '<span style="font-weight: bold; opacity: 0.6; text-decoration: underline; font-style: italic">a</span>b'],
    ['39 and 49 drop the colours', `${sgr('31;42')}a${sgr(39)}b${sgr(49)}c`, '<span style="color: #cd3131; background-color: #00bc00">a</span><span style="background-color: #00bc00">b</span>c'],
    ['unknown codes are ignored', `${sgr(7)}x`, 'x'],
    ['other escape sequences stay', `${ESC}[2Kline`, `${ESC}[2Kline`]
  ])('%s', (_, text, html) => {
    expect(converter.convertToHtml(text)).toBe(html)
  })

  it.each([
    ['256-colour foreground', `${sgr('38;5;1')}x`],
    ['256-colour background', `${sgr('48;5;4')}x`],
    ['true-colour foreground', `${sgr('38;2;1;4;3')}x`],
    ['true-colour background', `${sgr('48;2;0;31;1')}x`]
  ])('%s: its numbers are not read as codes of their own', (_, text) => {
    expect(converter.convertToHtml(text)).toBe('x')
  })

  it('reads the codes after an extended colour', () => {
    expect(converter.convertToHtml(`${sgr('38;2;9;9;9;1')}x`)).toBe('<span style="font-weight: bold">x</span>')
    expect(converter.convertToHtml(`${sgr('48;5;200;31')}x`)).toBe('<span style="color: #cd3131">x</span>')
  })

  it('starts every call unstyled', () => {
    converter.convertToHtml(`${sgr(31)}open`)
    expect(converter.convertToHtml('next')).toBe('next')
  })

  it.each([
    ['only sequences', `${sgr(31)}${sgr(0)}`, ''],
    ['empty', '', ''],
    ['missing', undefined, ''],
    ['not a text', 42, 42]
  ])('%s gives %j', (_, text, html) => {
    expect(converter.convertToHtml(text)).toBe(html)
  })
})

describe('hostile output stays text', () => {
  it.each([
    ['a tag', '<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
    ['a tag inside a colour', `${sgr(31)}<script>x</script>`, '<span style="color: #cd3131">&lt;script&gt;x&lt;/script&gt;</span>'],
    ['entities and no-break spaces', 'a&b\u00a0c', 'a&amp;b&nbsp;c']
  ])('%s', (_, text, html) => {
    expect(converter.convertToHtml(text)).toBe(html)
  })

  it('shows the tag literally once rendered', () => {
    const row = document.createElement('div')
    row.innerHTML = converter.convertToHtml(`${sgr(32)}<b>bold?</b>`)
    expect(row.querySelector('b')).toBeNull()
    expect(row.textContent).toBe('<b>bold?</b>')
  })
})

describe('stripping', () => {
  it.each([
    [`${sgr('1;31')}npm ERR!${sgr('')} done`, 'npm ERR! done'],
    [`${sgr('38;5;2')}x`, 'x'],
    [`${ESC}[2Kkept`, `${ESC}[2Kkept`],
    ['', ''],
    [undefined, '']
  ])('%j gives %j', (text, plain) => {
    expect(converter.stripAnsiCodes(text)).toBe(plain)
  })
})
