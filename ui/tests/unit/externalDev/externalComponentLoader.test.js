import { describe, it, expect, beforeEach, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { isRef } from 'vue'
import {
  addScopeIdToTemplate, createComponentDefinition, parseSFCComponent, processScopedStyles, removeInjectedStyles
} from '@/services/custom/externalComponentLoader.js'
import { componentManager } from '@/services/registry/ComponentManagerService.js'
import { EXTERNAL_COMPONENT_TEMPLATE } from '@/config/externalComponentTemplate.js'

const S = 'data-v-external-abc123'
const SAMPLE = EXTERNAL_COMPONENT_TEMPLATE.files

beforeEach(() => {
  document.head.innerHTML = ''
  document.body.innerHTML = ''
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

describe('processScopedStyles', () => {
  it.each([
    ['the first compound of a descendant rule', '.custom-component button {\n  color: red;\n}', `.custom-component[${S}] button {\n  color: red;\n}`],
    ['every selector of a list on the opening line', '.a, p.b:hover {', `.a[${S}], p.b:hover[${S}] {`],
    ['a one-line rule followed by another', '.a { x: 1 }\n.b { y: 2 }', `.a[${S}] { x: 1 }\n.b[${S}] { y: 2 }`],
    ['ids, universal and :deep() stay', '#x { }\n* { }\n:deep(.y) { }', '#x { }\n* { }\n:deep(.y) { }'],
    ['pseudo-elements and :root stay', '.a::before { }\n:root { }', '.a::before { }\n:root { }'],
    ['rules inside an at-rule stay', '@media (max-width: 10px) {\n  .a { x: 1 }\n}\n.b { }', `@media (max-width: 10px) {\n  .a { x: 1 }\n}\n.b[${S}] { }`],
    ['comments survive, braces in them do not count', '/* { */\n.a { } /* } */', `/* { */\n.a[${S}] { } /* } */`],
    ['an attribute already there is not doubled', `.a[${S}] .b {`, `.a[${S}] .b {`]
  ])('rewrites %s', (_what, css, expected) => {
    expect(processScopedStyles(css, S)).toBe(expected)
  })
})

describe('addScopeIdToTemplate', () => {
  it.each([
    ['the first element', '<div class="a">\n  <span/>\n</div>', `<div ${S} class="a">\n  <span/>\n</div>`],
    ['past comments and blank lines', '\n<!-- x -->\n<section\n  :title="a > b">', `\n<!-- x -->\n<section ${S}\n  :title="a > b">`],
    ['a self-closing root', '<img src="x"/>', `<img ${S} src="x"/>`],
    ['not twice', `<div ${S}>`, `<div ${S}>`]
  ])('marks %s', (_what, template, expected) => {
    expect(addScopeIdToTemplate(template, S)).toBe(expected)
  })
})

describe('parseSFCComponent', () => {
  it('keeps nested templates, and joins scoped and global styles in order under one scope id', () => {
    const parsed = parseSFCComponent(`<TEMPLATE lang="html"><el-table><template #default="{ row }">{{ row.a }}</template></el-table></TEMPLATE>
<script setup-less>export default { name: 'x' }</script>
<style scoped>.a { }</style><style></style><style>.g { }</style><style scoped>.b { }</style>`)
    expect(parsed.template).toBe('<el-table><template #default="{ row }">{{ row.a }}</template></el-table>')
    expect(parsed.script).toBe("export default { name: 'x' }")
    expect(parsed.scopeId).toMatch(/^data-v-external-[0-9a-z]{1,8}$/)
    expect(parsed.styles).toEqual([`.a[${parsed.scopeId}] { }`, '.g { }', `.b[${parsed.scopeId}] { }`])
  })

  it('gives each text its own scope id, and none without a scoped style', () => {
    const ids = new Set(Array.from({ length: 50 }, () => parseSFCComponent('<style scoped>.a{}</style>').scopeId))
    expect(ids.size).toBe(50)
    expect(parseSFCComponent('<style>.a{}</style>').scopeId).toBe('')
  })
})

describe('createComponentDefinition', () => {
  const config = { component: 'ov-loadertest', unique_id: 'u1', text: '按钮' }

  it('builds the sample, registers it under its tag and scopes what it renders', async () => {
    const definition = await createComponentDefinition(SAMPLE['index.vue'], config)
    expect(isRef(definition)).toBe(false)
    expect(definition.__v_skip).toBe(true)
    expect(componentManager.getComponentInstance('ov-loadertest')).toBe(definition)
    const style = document.getElementById('external-component-u1')
    expect(style.getAttribute('data-vue-scope-id')).toBe(definition.__scopeId)
    expect(style.textContent).toContain(`.custom-component[${definition.__scopeId}] button {`)
    expect(document.head.firstChild).toBe(style)

    const wrapper = mount(definition, { props: { datas: { text: 'hello' } } })
    expect(wrapper.text()).toBe('测试显示: hello')
    expect(wrapper.attributes()).toHaveProperty(definition.__scopeId)
    expect(wrapper.find('button').attributes()).toHaveProperty(definition.__scopeId)
    wrapper.unmount()

    await createComponentDefinition(SAMPLE['index.vue'], config)
    expect(document.querySelectorAll('#external-component-u1')).toHaveLength(1)
  })

  it('loads an editor with its nested templates and registers nothing', async () => {
    const register = vi.spyOn(componentManager, 'registerComponent')
    const editor = await createComponentDefinition(SAMPLE['editor.vue'], { ...config, component: 'ov-editoronly' }, true)
    expect(register).not.toHaveBeenCalled()
    expect(editor.name).toBe('customcomponentstyle')
    expect(editor.template).toContain('<template v-if="customColor">')
    expect(editor.template.trimEnd().endsWith('</el-form>')).toBe(true)
    expect(document.getElementById('external-editor-u1')).not.toBeNull()
  })

  it('leaves a library tag to the library', async () => {
    const before = componentManager.getComponentInstance('ov-button')
    await createComponentDefinition('<template><b/></template>', { component: 'ov-button' })
    expect(componentManager.getComponentInstance('ov-button')).toBe(before)
  })

  it('falls back to a bare component when the script has more than its export', async () => {
    const definition = await createComponentDefinition(
      "<template><p>{{ datas.n }}</p></template><script>const n = 1\nexport default { name: 'ov-withconst' }</script>", {}
    )
    expect(definition.name).toBe('ov-withconst')
    expect(mount(definition, { props: { datas: { n: 5 } } }).text()).toBe('5')
  })

  it('shows the configuration in the fallback of a component without a template', async () => {
    const definition = await createComponentDefinition('<style scoped>.a { }</style>', { text: '无模板组件', description: '说明' })
    const wrapper = mount(definition)
    expect(wrapper.find('.external-component-fallback h3').text()).toBe('无模板组件')
    expect(wrapper.find('p').text()).toBe('说明')
    expect(wrapper.attributes()).toHaveProperty(definition.__scopeId)
  })

  it.each([
    ['an empty source', '', '组件代码为空'],
    ['a source that is no text', { template: 1 }, '组件代码为空']
  ])('shows an error component for %s', async (_what, source, message) => {
    const definition = await createComponentDefinition(source, config)
    expect(definition.name).toBe('ErrorComponent')
    const wrapper = mount(definition)
    expect(wrapper.find('.error-component h3').text()).toBe('组件加载失败')
    expect(wrapper.find('p').text()).toBe(message)
  })

  it('injects a style without "scoped" unchanged, and removes only its own style elements', async () => {
    document.head.insertAdjacentHTML('beforeend', '<style id="page-style">.p{}</style>')
    await createComponentDefinition('<template><b/></template><style>.g { color: red }</style>', { component: 'ov-globalstyle' })
    expect(document.getElementById('external-component-ov-globalstyle').textContent).toBe('.g { color: red }')
    removeInjectedStyles()
    expect([...document.head.querySelectorAll('style')].map((s) => s.id)).toEqual(['page-style'])
  })
})
