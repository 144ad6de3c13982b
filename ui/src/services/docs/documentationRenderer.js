// The documentation center's two Markdown renderers: the full one for the
// documents compiled into the program, and a plain one for READMEs that users
// bring, which never passes their HTML through.
import MarkdownIt from 'markdown-it'
import hljs from 'highlight.js'
import { escapeHtml } from '@/utils/escapeHtml.js'

export const LANGUAGE_ALIASES = Object.freeze({
  vue: 'xml',
  js: 'javascript',
  ts: 'typescript',
  json: 'json',
  html: 'xml',
  css: 'css',
  scss: 'scss',
  bash: 'bash',
  shell: 'bash',
  sh: 'bash',
  cmd: 'bash',
  powershell: 'powershell',
  'c#': 'csharp',
  csharp: 'csharp',
  cs: 'csharp'
})

export function languageOf(fence) {
  const name = String(fence ?? '').trim().toLowerCase()
  if (!name) return ''
  return LANGUAGE_ALIASES[name] ?? name
}

// Every character that Markdown or HTML would read as markup, made literal.
export const escapeMarkdown = (text) => String(text ?? '').replace(/[\\`*_{}[\]()#+\-.!|<>&~"']/g, (c) => `&#${c.charCodeAt(0)};`)

const codeBlock = (language, html) => `<pre class="hljs"><code class="hljs language-${language}">${html}</code></pre>`

export function highlightCode(code, fence) {
  const language = languageOf(fence)
  if (language && hljs.getLanguage(language)) {
    try {
      return codeBlock(language, hljs.highlight(code, { language, ignoreIllegals: true }).value)
    } catch (error) {
      console.error('Highlight.js error:', error)
    }
  }
  try {
    const detected = hljs.highlightAuto(code)
    return codeBlock(detected.language || 'plaintext', detected.value)
  } catch (error) {
    console.error('Highlight.js auto-detect error:', error)
    return codeBlock('plaintext', escapeHtml(code))
  }
}

const documentationMarkdown = new MarkdownIt({ html: true, linkify: true, typographer: true, highlight: highlightCode })

export const renderDocumentation = (markdown) => documentationMarkdown.render(String(markdown ?? ''))

export const renderPlain = (markdown) => new MarkdownIt().render(String(markdown ?? ''))

// The words of a document without its Markdown: text, inline code and code
// blocks in reading order, a space between blocks and at line breaks; tags
// and marks are gone.
const WORD_TOKENS = new Set(['text', 'code_inline', 'code_block', 'fence'])
const BREAK_TOKENS = new Set(['softbreak', 'hardbreak'])
const plainMarkdown = new MarkdownIt({ html: true })

const wordsOf = (token) => (WORD_TOKENS.has(token.type) ? token.content : BREAK_TOKENS.has(token.type) ? ' ' : '')

export function markdownPlainText(markdown) {
  const blocks = plainMarkdown.parse(String(markdown ?? ''), {})
    .map((token) => (token.children ? token.children.map(wordsOf).join('') : wordsOf(token)))
  return blocks.join(' ').replace(/\s+/g, ' ').trim()
}
