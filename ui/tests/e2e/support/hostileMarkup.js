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

// What in a tree could still run: a scripting element, a handler attribute
// or a script address; an empty list when nothing can. Self-contained, so a
// tier can hand its text to a page.
export function runnableParts(root) {
  const scripting = 'script, iframe, frame, object, embed, base, meta, form, style'
  const addressAttributes = ['href', 'src', 'action', 'formaction', 'xlink:href', 'data']
  const found = []
  for (const element of root.querySelectorAll(scripting)) found.push(`<${element.localName}>`)
  for (const element of root.querySelectorAll('*')) {
    for (const { name, value } of element.attributes) {
      // eslint-disable-next-line no-control-regex -- a browser ignores these inside a scheme
      const address = value.replace(/[\u0000-\u0020\u007f]/g, '').toLowerCase()
      if (name.toLowerCase().startsWith('on')) found.push(`${element.localName}[${name}]`)
      else if (addressAttributes.includes(name.toLowerCase()) && /^(javascript|vbscript|data:text\/html)/.test(address)) {
        found.push(`${element.localName}[${name}=${value}]`)
      }
    }
  }
  return found
}

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='

// A design file with one image list per hostile case, each drawing its one
// item through that case as its custom template.
export function hostileImageListDesign() {
  const components = HOSTILE_MARKUP.map(([, markup], index) => ({
    id: `ov-imagelist-hostile${index}`,
    type: 'ov-imagelist',
    name: `图片列表${index}`,
    // three to a row, so every case is near the view when the window opens
    style: { left: `${(index % 3) * 260}px`, top: `${Math.floor(index / 3) * 90}px`, width: '250px', height: '80px' },
    props: {
      datas: {
        id: `ov-imagelist-hostile${index}`,
        layout: 'list',
        template: 'custom',
        customTemplate: `<p class="case">{{title}}</p>${markup}`,
        items: [{ id: 1, title: `case ${index}`, image: PIXEL }]
      }
    },
    children: []
  }))
  const canvas = { id: 'canvas-hostile', name: '主窗口', canvasSize: { width: 800, height: 1800 }, components }
  return JSON.stringify({ version: '1.0.0', projectName: 'hostile', canvasList: [canvas] })
}
