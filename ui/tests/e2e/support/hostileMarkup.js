// Markup that tries to run script by the roads a sanitizer has to close:
// handler attributes and script addresses, and trees that parse into
// something else the second time they are parsed. Case i calls __ran(i) if
// it ever gets to run; the tiers define __ran to write the call down.
export const HOSTILE_MARKUP = [
  ['img onerror', '<img src="x" onerror="__ran(0)">'],
  ['svg onload', '<svg onload="__ran(1)"><circle r="1"></circle></svg>'],
  ['script element', '<script>__ran(2)</script>'],
  ['javascript: href', '<a href="javascript:__ran(3)">a</a>'],
  ['javascript: href hidden by a tab and case', '<a href=" JaVa&#x09;ScRiPt:__ran(4)">a</a>'],
  ['svg xlink:href', '<svg><a xlink:href="javascript:__ran(5)"><text>t</text></a></svg>'],
  ['iframe srcdoc', '<iframe srcdoc="&lt;img src=x onerror=parent.__ran(6)&gt;"></iframe>'],
  ['object data', '<object data="javascript:__ran(7)"></object><embed src="javascript:__ran(7)">'],
  ['nested form', '<form><math><mtext></form><form><mglyph><style></math><img src="x" onerror="__ran(8)">'],
  ['math mtext mglyph', '<math><mtext><table><mglyph><style><img src="x" onerror="__ran(9)">'],
  ['svg style', '<svg></p><style><a id="</style><img src=x onerror=__ran(10)>">'],
  ['noscript title', '<noscript><p title="</noscript><img src=x onerror=__ran(11)>">'],
  ['style element closing early', '<style><img src="</style><img src=x onerror=__ran(12)>">'],
  ['details ontoggle', '<details open ontoggle="__ran(13)"><summary>s</summary></details>'],
  ['input autofocus onfocus', '<input autofocus onfocus="__ran(14)">'],
  ['meta refresh', '<meta http-equiv="refresh" content="0;url=javascript:__ran(15)">'],
  ['foreign base', '<base href="https://example.invalid/">'],
  ['template content', '<template><img src="x" onerror="__ran(17)"></template><img src="x" onerror="__ran(17)">']
]

// Markup that only shows things, kept as it is written.
export const HARMLESS_MARKUP = [
  '<strong>这是</strong> <i style="color: #409eff">HTML</i> <u>消息内容</u>',
  '<a href="https://example.test/">d</a>',
  '<pre class="hljs"><code class="hljs language-js">const a = 1</code></pre>',
  '<span style="color: #cd3131">red</span>plain',
  '<img src="https://example.test/a.png" alt="a">',
  '<svg viewBox="0 0 1 1"><path d="M0 0h1v1z"></path></svg>'
]

const SCRIPTING = 'script, iframe, frame, object, embed, base, meta, form, style'
const ADDRESS_ATTRIBUTES = ['href', 'src', 'action', 'formaction', 'xlink:href', 'data']

// What in a tree could still run: a scripting element, a handler
// attribute or a script address. An empty list when nothing can.
export function runnableParts(root) {
  const found = []
  for (const element of root.querySelectorAll(SCRIPTING)) found.push(`<${element.localName}>`)
  for (const element of root.querySelectorAll('*')) {
    for (const { name, value } of element.attributes) {
      const address = value.replace(/[\u0000-\u0020\u007f]/g, '').toLowerCase()
      if (name.toLowerCase().startsWith('on')) found.push(`${element.localName}[${name}]`)
      else if (ADDRESS_ATTRIBUTES.includes(name.toLowerCase()) && /^(javascript|vbscript|data:text\/html)/.test(address)) {
        found.push(`${element.localName}[${name}=${value}]`)
      }
    }
  }
  return found
}
