import { describe, it, expect, beforeEach, vi } from 'vitest'
import { reactive } from 'vue'
import { parse, compileTemplate, compileScript } from '@vue/compiler-sfc'
import {
  collectUsedComponentTypes,
  formatPageName,
  planPages,
  serializeWithExpressions,
  SourceExpression,
  buildCanvasStyle,
  generatePageVue
} from '@/services/export/pageGenerator'

beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

const node = (id, type, extra = {}) => ({ id, type, name: id, props: { datas: {} }, style: { left: '0px' }, ...extra })

// Parses and compiles a page as the generated project's build would; any
// error here is a page that blanks or breaks the build.
function compilePage(text) {
  const { descriptor, errors } = parse(text, { filename: 'Page.vue' })
  expect(errors).toEqual([])
  const template = compileTemplate({ source: descriptor.template.content, filename: 'Page.vue', id: 'p' })
  expect(template.errors).toEqual([])
  const script = compileScript(descriptor, { id: 'p' })
  return { descriptor, template, script }
}

// The object literal handed to reactive(...) for a name, evaluated.
function setupObject(text, variable) {
  const start = text.indexOf(`const ${variable} = reactive(`) + `const ${variable} = reactive(`.length
  const end = text.indexOf(');\n', start)
  return new Function(`return (${text.slice(start, end)})`)()
}

describe('formatPageName', () => {
  it.each([
    ['home', false, 'Home'],
    ['page_2', false, 'Page_2'],
    ['主窗口', false, 'Page'],
    ['2nd window', false, 'Page2ndWindow'],
    ['', false, 'Page'],
    [undefined, false, 'Page'],
    ['login  form', false, 'LoginForm'],
    ['设置 panel', false, 'Panel'],
    ['main', true, 'MainPage'],
    ['HomePage', true, 'HomePage']
  ])('%j (suffix %j) gives %s', (name, suffix, expected) => {
    expect(formatPageName(name, suffix)).toBe(expected)
  })
})

describe('serializeWithExpressions', () => {
  it.each([
    [null, 0, 'null'],
    [undefined, 0, 'undefined'],
    [true, 0, 'true'],
    [12.5, 0, '12.5'],
    ['Hello', 0, '"Hello"'],
    [[], 0, '[]'],
    [{}, 0, '{}'],
    [[1, 'a'], 0, '[\n  1,\n  "a"\n]'],
    [{ a: { b: [true] } }, 1, '{\n    "a": {\n      "b": [\n        true\n      ]\n    }\n  }'],
    [{ a: [] }, 3, '{\n        "a": []\n      }'],
    [['x', {}], 2, '[\n      "x",\n      {}\n    ]'],
    ['</b>', 2, '"\\u003c/b>"'],
    [undefined, 2, 'undefined'],
    [() => 1, 1, 'undefined'],
    [{ toJSON: () => undefined }, 0, 'undefined'],
    // design texts that look like code stay texts
    ['Math.max(1, 2)', 0, '"Math.max(1, 2)"'],
    ["props.width || '100%'", 0, '"props.width || \'100%\'"'],
    ['`${x}`', 0, '"`${x}`"'],
    ['</script><script>alert(1)</script>', 0, '"\\u003c/script>\\u003cscript>alert(1)\\u003c/script>"'],
    [{ '</b>': 1 }, 0, '{\n  "\\u003c/b>": 1\n}']
  ])('%j at depth %i', (value, depth, expected) => {
    expect(serializeWithExpressions(value, depth)).toBe(expected)
  })

  it('writes a value around a source expression as the JSON text of the rest', () => {
    const value = { list: [1, undefined, NaN, () => 1], gone: undefined, text: '</b>', deep: { img: 'IMG', n: [[]], o: {} } }
    const plain = serializeWithExpressions(value, 2)
    expect(plain).toBe(JSON.stringify(value, null, 2).replace(/</g, '\\u003c').replace(/\n/g, '\n    '))
    value.deep.img = new SourceExpression('img_1')
    expect(serializeWithExpressions(value, 2)).toBe(plain.replace('"IMG"', 'img_1'))
  })

  it('reads back as the value it was made from', () => {
    const value = { label: "a'b\"c\\d\n</script>", list: [1, null, { x: 'y' }], empty: {} }
    expect(new Function(`return ${serializeWithExpressions(value, 1)}`)()).toEqual(value)
  })
})

describe('buildCanvasStyle', () => {
  const base = {
    width: '100%', height: '100%', position: 'relative', overflow: 'hidden', boxSizing: 'border-box',
    backgroundColor: '#ffffff', border: 'none', borderRadius: '4px'
  }
  it.each([
    ['nothing set', {}, base],
    ['a radius of 0 draws the canvas default', { borderRadius: 0, borderWidth: 0 }, base],
    ['radius and colour', { borderRadius: 12, backgroundColor: '#000' }, { ...base, backgroundColor: '#000', borderRadius: '12px' }],
    ['border drawn inside', { borderWidth: 2, borderColor: '#ff0000' }, { ...base, boxShadow: 'inset 0 0 0 2px #ff0000' }],
    ['border colour default', { borderWidth: 1 }, { ...base, boxShadow: 'inset 0 0 0 1px #dcdfe6' }],
    ['background image with defaults', { backgroundImage: 'a.png' },
      { ...base, backgroundImage: 'url(a.png)', backgroundRepeat: 'no-repeat', backgroundSize: 'auto', backgroundPosition: 'center center' }],
    ['opacity 50', { opacity: 50 }, { ...base, opacity: '0.5' }],
    ['opacity 100', { opacity: 100 }, base],
    ['opacity 0 counts as unset', { opacity: 0 }, base]
  ])('%s', (_, canvasStyle, expected) => {
    const style = buildCanvasStyle(canvasStyle)
    expect(style).toEqual(expected)
    expect(Object.keys(style)).toEqual(Object.keys(expected))
  })
})

describe('collectUsedComponentTypes', () => {
  it('walks parents before children, then the services of top-level nodes', () => {
    const tree = [
      node('card-1', 'ov-card', {
        children: [node('b', 'ov-button'), { id: 'x' }, node('c', 'el-input', { children: [node('d', 'ov-msgebox')] })],
        props: { datas: { useServices: ['message', 'ov-notification'] } }
      }),
      node('e', 'div'),
      node('svc', 'dialog', { props: { isServiceComponent: true } }),
      node('f', 'ov-button')
    ]
    expect(collectUsedComponentTypes(tree)).toEqual([
      'ov-card', 'ov-button', 'ov-messagebox', 'ov-message', 'ov-notification', 'ov-dialog'
    ])
    expect(collectUsedComponentTypes({ a: node('a', 'ov-input') })).toEqual(['ov-input'])
  })
})

describe('planPages', () => {
  it('routes the first window at / and the others by file name', () => {
    const plan = planPages([
      { name: '主窗口', fileName: 'home' },
      { name: '设置', fileName: 'page_2' }
    ])
    expect(plan.pages.map((p) => p.pageName)).toEqual(['Home', 'Page_2'])
    expect(plan.routes).toEqual([
      { path: '/', name: '主窗口', component: 'Home' },
      { path: '/page_2', name: '设置', component: 'Page_2' }
    ])
    expect(plan.importLines).toEqual(["import Home from '../views/Home.vue'", "import Page_2 from '../views/Page_2.vue'"])
  })

  it('keeps pages, paths and route names apart when windows share them', () => {
    const plan = planPages([
      { name: '窗口', fileName: '' },
      { name: '窗口', fileName: '' },
      { name: '窗口', fileName: 'page' }
    ])
    expect(plan.pages.map((p) => p.pageName)).toEqual(['Page', 'Page_2', 'Page_3'])
    expect(plan.routes.map((r) => r.path)).toEqual(['/', '/Page_2', '/page'])
    expect(plan.routes.map((r) => r.name)).toEqual(['窗口', '窗口_2', '窗口_3'])
  })

  it('an export with no window still has the page the fallback router loads', () => {
    const plan = planPages([])
    expect(plan.routes).toEqual([])
    expect(plan.importLines).toEqual([])
    expect(plan.pages.map((p) => p.pageName)).toEqual(['MainPage'])
    compilePage(generatePageVue('demo', plan.pages[0].canvas, 'MainPage'))
  })
})

describe('generatePageVue', () => {
  it('an empty window shows the empty state with empty data maps', () => {
    const text = generatePageVue('demo', { name: 'w', components: [] }, 'Home')
    expect(text).toContain('<el-empty description="暂无组件" :image-size="100">')
    expect(text).toContain('const componentStyles = reactive({});')
    expect(text).toContain('const componentProps = reactive({});')
    expect(text).toContain("name: 'Home',")
    compilePage(text)
  })

  it('puts sectioned children into named slots, the others after them', () => {
    const card = node('ov-card-1', 'ov-card', {
      children: [
        node('ov-button-1', 'ov-button', { targetSectionId: 'ov-card-1' }),
        node('ov-input-1', 'ov-input', { targetSectionId: 'ov-card-1' }),
        node('ov-label-1', 'ov-label')
      ]
    })
    const text = generatePageVue('demo', { components: [card] }, 'Home')
    const markup = text.slice(text.indexOf('<OvCard'), text.indexOf('</OvCard>') + 9)
    expect(markup).toBe([
      '<OvCard id="ov-card-1"',
      '        class="exported-component"',
      `        :style="componentStyles['ov-card-1']"`,
      `        :datas="componentProps['ov-card-1'].datas"`,
      '      >',
      '        <template #ov-card-1>',
      '          <OvButton id="ov-button-1"',
      '            class="exported-component"',
      `            :style="componentStyles['ov-button-1']"`,
      `            :datas="componentProps['ov-button-1'].datas"`,
      '          >',
      '          </OvButton>',
      '          <OvInput id="ov-input-1"',
      '            class="exported-component"',
      `            :style="componentStyles['ov-input-1']"`,
      `            :datas="componentProps['ov-input-1'].datas"`,
      '          >',
      '          </OvInput>',
      '        </template>',
      '        <OvLabel id="ov-label-1"',
      '          class="exported-component"',
      `          :style="componentStyles['ov-label-1']"`,
      `          :datas="componentProps['ov-label-1'].datas"`,
      '        >',
      '        </OvLabel>',
      '      </OvCard>'
    ].join('\n'))
    compilePage(text)
  })

  it('gives every component its id and name and keeps its style', () => {
    const button = { id: 'ov-button-1', type: 'ov-button', name: '确定', props: { datas: { buttonText: 'OK' }, extra: 1 }, style: { left: '10px' } }
    const plain = { id: 'div-1', type: 'div', content: 'hi' }
    const text = generatePageVue('demo', { components: [button, plain] }, 'Home')
    expect(setupObject(text, 'componentProps')).toEqual({
      'ov-button-1': { datas: { buttonText: 'OK', id: 'ov-button-1', name: '确定' }, extra: 1 },
      'div-1': { datas: { id: 'div-1', name: '' } }
    })
    expect(setupObject(text, 'componentStyles')).toEqual({ 'ov-button-1': { left: '10px' } })
    expect(text).not.toContain(`componentStyles['div-1']`)
    expect(button.props.datas).toEqual({ buttonText: 'OK' })
  })

  it('reads the design in place, frozen or reactive, as its JSON copy reads', () => {
    const design = () => ({
      canvasStyle: { backgroundColor: '#eeeeee', borderWidth: undefined },
      components: [{
        id: 'ov-card-1', type: 'ov-card', name: 'c',
        props: { datas: { list: [1, undefined, () => 1], gone: undefined, ratio: NaN } },
        style: { left: '1px', top: undefined },
        children: [{ id: 'ov-input-1', type: 'ov-input', name: 'i', targetSectionId: 'ov-card-1', props: {}, style: {} }]
      }]
    })
    const freeze = (value) => {
      if (value && typeof value === 'object') Object.values(value).forEach(freeze)
      return Object.freeze(value)
    }
    const expected = generatePageVue('d', JSON.parse(JSON.stringify(design())), 'Home')
    expect(generatePageVue('d', freeze(design()), 'Home')).toBe(expected)
    expect(generatePageVue('d', reactive(design()), 'Home')).toBe(expected)
    expect(setupObject(expected, 'componentProps')['ov-card-1'].datas).toEqual({ list: [1, null, null], ratio: null, id: 'ov-card-1', name: 'c' })
  })

  it('writes the old message-box type with the message-box tag, and a type named like a member of every object as itself', () => {
    const text = generatePageVue('d', { components: [node('m-1', 'ov-msgebox'), node('c-1', 'constructor'), node('t-1', 'toString')] }, 'Home')
    expect(text).toContain('<OvMessagebox id="m-1"')
    expect(text).toContain('<constructor id="c-1"')
    expect(text).toContain('<toString id="t-1"')
  })

  it('binds packed images by import in every property and keeps the rest as addresses', () => {
    const mapping = {
      'https://a.test/logo.png': { type: 'local', filename: 'logo.png', localPath: './src/assets/images/logo.png' },
      'https://a.test/far.png': { type: 'network', url: 'https://a.test/far.png' },
      'https://b.test/logo.png': { type: 'local', filename: 'logo_2.png', localPath: './src/assets/images/logo_2.png' }
    }
    const image = node('ov-image-1', 'ov-image', {
      props: { datas: { src: 'https://a.test/logo.png', list: [{ url: 'https://a.test/far.png' }] } },
      style: { backgroundImage: 'https://a.test/logo.png' }
    })
    const text = generatePageVue('d', { components: [image] }, 'Home', mapping)
    const imports = text.match(/^import (img_\d+_[0-9a-z]{5}) from '\.\.\/assets\/images\/(.*)';$/gm)
    expect(imports).toHaveLength(2)
    const variable = /import (img_\S+) from '\.\.\/assets\/images\/logo\.png'/.exec(text)[1]
    expect(text).toContain(`"src": ${variable}`)
    expect(text).toContain('"url": "https://a.test/far.png"')
    expect(text).toContain('"backgroundImage": "https://a.test/logo.png"')
  })

  describe('a design text never becomes code', () => {
    const hostile = "</script><script>document.body.innerHTML=''</script>"
    it.each([
      ['a property value', { datas: { buttonText: hostile, width: "props.width || '100%'" } }, {}],
      ['a leaf text', { datas: {} }, { content: "{{ alert(1) }} </template><b>x</b>" }],
      ['a section name', { datas: {} }, { children: [node('ov-button-2', 'ov-button', { targetSectionId: 'tab one"><x' })] }]
    ])('%s', (_, props, extra) => {
      const text = generatePageVue('d', { components: [node('ov-card-9', 'ov-card', { props, ...extra })] }, 'Home')
      const { template } = compilePage(text)
      expect(template.code).not.toMatch(/alert\(1\)\s*\)/)
      if (props.datas.buttonText) {
        expect(setupObject(text, 'componentProps')['ov-card-9'].datas).toMatchObject(props.datas)
      }
      if (extra.content) expect(template.code).toContain(`" ${extra.content} "`)
      if (extra.children) expect(text).toContain('"s0": "tab one\\">\\u003cx"')
    })

    it('skips nodes whose id or type cannot stand in a template', () => {
      const text = generatePageVue('d', {
        components: [
          node('ok-1', 'ov-button'),
          node('bad" onclick="x', 'ov-button'),
          node('bad-2', 'div onclick=x'),
          node('bad-3', 'script')
        ]
      }, 'Home')
      compilePage(text)
      expect(Object.keys(setupObject(text, 'componentProps'))).toEqual(['ok-1'])
      expect(text).not.toContain('onclick')
    })
  })

  it('refuses a page identifier that is not one', () => {
    expect(() => generatePageVue('d', { components: [] }, "Home'; x")).toThrow()
    expect(console.error).toHaveBeenCalledWith('[VueProjectTemplateGenerator] 生成页面失败:', expect.any(Error))
  })
})
