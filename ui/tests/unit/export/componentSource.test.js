import './support.js'
import { describe, it, expect, vi, afterEach } from 'vitest'
import { parse } from '@vue/compiler-sfc'
import { VueProjectFileUtils } from '@/services/export/vueProjectFileUtils.js'
import { loadLibraryComponentSources } from '@/services/export/carriedSources.js'
import { exportedServicePaths } from '@/services/export/componentSourceRewrite.js'

const utils = new VueProjectFileUtils({ registry: { componentMap: new Map() } })
const process = (text, name = 'OvButton') => utils.processComponentContent(text, name)

afterEach(() => vi.restoreAllMocks())

describe('the component name option', () => {
  it.each([
    ['options object', "<script>\nexport default {\n  name: 'ov-button',\n  props: {}\n}\n</script>", "<script>\nexport default {\n  name: \"OvButton\",\n  props: {}\n}\n</script>"],
    ['double quotes, no blank', '<script>\nexport default {name:"ov-button"}\n</script>', '<script>\nexport default {name: "OvButton"}\n</script>'],
    ['defineComponent', "<script>\nexport default defineComponent({ name: 'ov-button' })\n</script>", '<script>\nexport default defineComponent({ name: "OvButton" })\n</script>'],
    ['defineOptions', "<script setup>\ndefineOptions({ name: 'ov-button' })\n</script>", '<script setup>\ndefineOptions({ name: "OvButton" })\n</script>'],
    ['quoted key', "<script>\nexport default { 'name': 'ov-button' }\n</script>", '<script>\nexport default { name: "OvButton" }\n</script>'],
    ['already exported', '<script>\nexport default { name: "OvButton" }\n</script>', '<script>\nexport default { name: "OvButton" }\n</script>']
  ])('is rewritten in the %s form', (_, source, expected) => {
    expect(process(source)).toBe(expected)
  })

  it.each([
    ['a list item before the option', "<script>\nconst TABS = [{ name: '1' }]\nexport default {\n  name: 'ov-tabs'\n}\n</script>", 'name: "OvTabs"', "{ name: '1' }"],
    ['the template', "<template>\n  <x :items=\"[{ name: 'a' }]\" />\n</template>\n<script>\nexport default { name: 'ov-tabs' }\n</script>", 'name: "OvTabs"', "{ name: 'a' }"],
    ['a comment and a text', "<script>\n// name: 'note'\nconst help = \"name: 'x'\"\nexport default { name: 'ov-tabs' }\n</script>", 'name: "OvTabs"', "// name: 'note'"],
    ['a nested member of the options', "<script>\nexport default {\n  props: { name: { default: 'n' } },\n  data: () => ({ name: 'd' }),\n  name: 'ov-tabs'\n}\n</script>", 'name: "OvTabs"', "data: () => ({ name: 'd' })"],
    ['a later data field', "<script setup>\ndefineOptions({ name: 'ov-tabs' })\nconst row = { name: 'r' }\n</script>", 'name: "OvTabs"', "const row = { name: 'r' }"]
  ])('leaves %s alone', (_, source, renamed, untouched) => {
    const result = process(source, 'OvTabs')
    expect(result).toContain(renamed)
    expect(result).toContain(untouched)
    expect(result.split('OvTabs')).toHaveLength(2)
  })

  it.each([
    ['no own option', "<script>\nconst item = { name: 'x' }\nexport default { props: {} }\n</script>"],
    ['a computed name', '<script>\nexport default { name: datas.name }\n</script>'],
    ['a regular expression with quotes before the option', "<script>\nexport default { pattern: /['\"{]/, label: 'a' }\nconst t = { name: 'x' }\n</script>"]
  ])('changes nothing with %s', (_, source) => {
    expect(process(source)).toBe(source)
  })

  it('renames every library source after its type and keeps it a valid component', async () => {
    for (const [path, text] of Object.entries(await loadLibraryComponentSources())) {
      const folder = path.split('/').at(-2)
      const name = utils.getComponentName(`ov-${folder}`)
      const result = process(text, name)
      expect(result, path).toContain(`name: "${name}"`)
      expect(result.replace(`name: "${name}"`, ''), path).toBe(exportedServicePaths(text).replace(/name:\s*'ov-[\w-]+'/, ''))
      expect(parse(result).errors, path).toEqual([])
    }
  })
})

describe('imports kept for the export', () => {
  it('uncomments the block after the marker and places it before the options', () => {
    const source = [
      '<script>',
      "import { ref } from 'vue'",
      '// 请不要修改下面的注释，导出时使用！',
      "//import OvButton from '../button/index.vue'",
      "//import helper from './helper.js'",
      'export default {',
      "  name: 'ov-x'",
      '}',
      '</script>'
    ].join('\n')
    expect(process(source, 'OvX')).toBe([
      '<script>',
      "import { ref } from 'vue'",
      '// 请不要修改下面的注释，导出时使用！',
      "import OvButton from '../button/index.vue'",
      "import helper from './helper.js'",
      'export default {',
      '  name: "OvX"',
      '}',
      '</script>'
    ].join('\n'))
  })

  it('moves the block before the first options object when another export default comes first', () => {
    const source = "// 请不要修改下面, 导出时使用！\n//import a from './a.js'\nexport default defineX\nconst y = 1\nexport default {\n}"
    expect(process(source, 'OvX')).toBe("// 请不要修改下面, 导出时使用！\nexport default defineX\nconst y = 1\nimport a from './a.js'\nexport default {\n}")
  })

  it('takes only a comment that begins with the marker', () => {
    const source = "// note: 请不要修改下面, 导出时使用！\n//import a from './a.js'\nexport default {\n}"
    expect(process(source, 'OvX')).toBe(source)
  })

  it('lifts import statements out of setup() to stand before the options', () => {
    const source = [
      '<script>',
      'export default {',
      '  setup(props) {',
      "    import { ref } from 'vue';",
      "    import helper from './helper.js';",
      '    const value = ref(1)',
      '    return { value }',
      '  }',
      '}',
      '</script>'
    ].join('\n')
    expect(process(source, 'OvX')).toBe([
      '<script>',
      "import { ref } from 'vue';",
      "import helper from './helper.js';",
      '',
      'export default {',
      '  setup(props) {',
      '    const value = ref(1)',
      '    return { value }',
      '  }',
      '}',
      '</script>'
    ].join('\n'))
  })

  it('leaves an import written after the return alone', () => {
    const source = "export default {\n  setup(props) {\n    return {\n      load: () => import('./x.js')\n    }\n  }\n}"
    expect(process(source)).toBe(source)
  })
})

describe('the global API of user-made components', () => {
  const userMade = [
    '<script>',
    '// 使用全局Orvane API',
    '// (the designer provides these)',
    'const { ref, computed: derived, onMounted } = window.Orvane;',
    "import helper from '@/services/helper.js'",
    'export default {',
    "  name: 'ov-mine',",
    '  setup() {',
    "    if (typeof componentBridgeService !== 'undefined') window.componentBridgeService.sendMessage(window.EVENT_TYPES.CLICK)",
    '  }',
    '}',
    '</script>'
  ].join('\n')

  it('turns the destructuring into imports and the window globals into names', () => {
    expect(process(userMade, 'OvMine')).toBe([
      '<script>',
      '// 导入Vue API',
      "import { ref, computed as derived, onMounted } from 'vue';",
      "import componentBridgeService, { EVENT_TYPES } from '../../../services/ComponentBridgeService';",
      "import helper from '../../../services/helper.js'",
      'export default {',
      '  name: "OvMine",',
      '  setup() {',
      "    if (typeof componentBridgeService !== 'undefined') componentBridgeService.sendMessage(EVENT_TYPES.CLICK)",
      '  }',
      '}',
      '</script>'
    ].join('\n'))
  })

  it.each([
    ['the Vue import when the exact line is there', "import { ref, onMounted, onUnmounted } from 'vue';\n", "from 'vue';\nimport { ref, computed as derived"],
    ['the bridge import when it is imported already', "import componentBridgeService from '../../../services/ComponentBridgeService.js';\n", "EVENT_TYPES } from '../../../services/ComponentBridgeService';"]
  ])('leaves out %s', (_, existing, absent) => {
    const result = process(userMade.replace('<script>\n', `<script>\n${existing}`), 'OvMine')
    expect(result).not.toContain(absent)
    expect(result).toContain('// 导入Vue API')
  })

  it('does nothing to a component that does not use window.Orvane', () => {
    const source = "<script>\nimport a from '@/services/a.js'\nexport default { setup() { window.componentBridgeService } }\n</script>"
    expect(process(source)).toBe(source)
  })
})

describe('a failing rewrite', () => {
  it('ships the source unchanged', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(utils.processComponentContent({ not: 'text' }, 'OvX')).toEqual({ not: 'text' })
    expect(error).toHaveBeenCalledWith('[DEBUG] 处理组件内容失败:', expect.any(Error))
  })
})

describe('a component rewritten again', () => {
  it('follows its source when the source changes under the same name', () => {
    const first = "<script>\nexport default { name: 'a' }\n</script>"
    const second = "<script>\nexport default { name: 'b', props: {} }\n</script>"
    const own = new VueProjectFileUtils({ registry: { componentMap: new Map() } })
    for (const [text, expected] of [
      [first, '<script>\nexport default { name: "OvMine" }\n</script>'],
      [second, '<script>\nexport default { name: "OvMine", props: {} }\n</script>'],
      [first, '<script>\nexport default { name: "OvMine" }\n</script>']
    ]) {
      expect(own.processComponentContent(text, 'OvMine')).toBe(expected)
    }
    expect(own.processComponentContent(first, 'OvOther')).toBe('<script>\nexport default { name: "OvOther" }\n</script>')
  })
})
