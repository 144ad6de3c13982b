// Turns the "index.vue" and "editor.vue" texts of a component under
// development into component definitions of the designer's own Vue app:
// the script's default export evaluated with a fixed set of Vue and bridge
// functions, scoped styles rewritten with a generated attribute the way Vue's
// own scoped styles work, and placeholders where something is missing or fails.
import { computed, markRaw, nextTick, onMounted, onUnmounted, reactive, ref, watch } from 'vue'
import { createEventHandlers, useComponentBridge } from '@/composables/useComponentBridge'
import { registerDevelopmentComponent } from '@/services/custom/developmentComponentRegistry.js'
import { evaluateExpression } from '@/utils/evaluateSource.js'
import { sfcTemplateBlock } from '@/utils/sfcTemplateBlock.js'

const TAG = '[ExternalDevCanvas]'
const SCRIPT_SCOPE = Object.freeze({
  ref, reactive, computed, watch, onMounted, onUnmounted, nextTick, useComponentBridge, createEventHandlers
})
const STYLE_ID_PREFIXES = ['external-component-', 'external-editor-', 'external-style-']
const DATAS_PROP = Object.freeze({ datas: { type: Object, default: () => ({}) } })

const datasProps = () => ({ datas: { ...DATAS_PROP.datas } })

export const ErrorComponent = Object.freeze({
  name: 'ErrorComponent',
  template: '<div class="error-component"><h3>组件加载失败</h3><p>{{ errorMessage }}</p></div>',
  props: DATAS_PROP,
  data: () => ({ errorMessage: '未知错误', config: {} })
})

const errorComponent = (message, config) =>
  markRaw({ ...ErrorComponent, props: datasProps(), data: () => ({ errorMessage: message || '未知错误', config: config ?? {} }) })

const issuedScopeIds = new Set()

// Random, as the scope ids of compiled components are, and never handed out twice.
function newScopeId() {
  let id
  do id = `data-v-external-${Math.random().toString(36).slice(2, 10)}`
  while (issuedScopeIds.has(id))
  issuedScopeIds.add(id)
  return id
}

const SELECTOR_SKIPPED = (text) => !text || text.startsWith('@') || text.includes('::') || text.includes(':root')

function scopeSelector(selector, scopeId) {
  if (!/^[.a-zA-Z]/.test(selector) || selector.includes(`[${scopeId}]`)) return selector
  const end = selector.search(/\s/)
  return end < 0 ? `${selector}[${scopeId}]` : `${selector.slice(0, end)}[${scopeId}]${selector.slice(end)}`
}

const count = (line, char) => line.split(char).length - 1

// Works line by line: a rule's selector is rewritten on the line that opens
// it; rules nested in an at-rule block stay as they are.
export function processScopedStyles(css, scopeId) {
  try {
    const comments = []
    const placeholder = (index) => `__EXTERNAL_COMMENT_${index}__`
    const text = css.replace(/\/\*[\s\S]*?\*\//g, (comment) => placeholder(comments.push(comment) - 1))
    let depth = 0
    let inRule = false
    const lines = text.split('\n').map((line) => {
      const trimmed = line.trim()
      if (!trimmed || trimmed.startsWith('/*') || trimmed.endsWith('*/') || /^__EXTERNAL_COMMENT_\d+__$/.test(trimmed)) return line
      let out = line
      if (!inRule && line.includes('{')) {
        const selectors = line.slice(0, line.indexOf('{')).trim()
        if (!SELECTOR_SKIPPED(selectors)) {
          out = line.replace(selectors, selectors.split(',').map((s) => scopeSelector(s.trim(), scopeId)).join(', '))
        }
        inRule = true
      }
      depth += count(line, '{') - count(line, '}')
      if (depth <= 0) {
        depth = 0
        inRule = false
      }
      return out
    })
    return lines.join('\n').replace(/__EXTERNAL_COMMENT_(\d+)__/g, (_m, index) => comments[Number(index)])
  } catch (error) {
    console.error(`${TAG} 处理作用域样式失败:`, error)
    return css
  }
}

// The scope attribute goes right after the tag name of the first element, so
// a tag whose attributes run over several lines is handled too.
export function addScopeIdToTemplate(template, scopeId) {
  try {
    const lines = template.split('\n')
    const index = lines.findIndex((line) => /^\s*<[a-zA-Z]/.test(line))
    if (index < 0) return template
    const line = lines[index]
    const tag = /^(\s*<[a-zA-Z][\w-]*)([\s\S]*)$/.exec(line)
    const opening = tag[2].split('>')[0]
    if (!opening.includes(scopeId)) lines[index] = `${tag[1]} ${scopeId}${tag[2]}`
    return lines.join('\n')
  } catch (error) {
    console.error(`${TAG} 添加模板作用域失败:`, error)
    return template
  }
}

export function parseSFCComponent(text) {
  const parsed = { script: '', template: '', styles: [], scopeId: '' }
  try {
    parsed.template = sfcTemplateBlock(text)
    parsed.script = /<script\b[^>]*>([\s\S]*?)<\/script>/i.exec(text)?.[1].trim() ?? ''
    for (const [, attributes, body] of text.matchAll(/<style\b([^>]*)>([\s\S]*?)<\/style>/gi)) {
      if (!body.trim()) continue
      let css = body
      if (attributes.includes('scoped')) {
        parsed.scopeId ||= newScopeId()
        css = processScopedStyles(css, parsed.scopeId)
      }
      parsed.styles.push(css.trim())
    }
  } catch (error) {
    console.error(`${TAG} 解析单文件组件失败:`, error)
  }
  return parsed
}

function scriptDefinition(script, config) {
  const body = script
    .replace(/^[ \t]*import\s+[^\n]*?\s+from\s+(['"])[^'"\n]+\1[ \t]*;?[ \t]*$/gm, '')
    .replace('export default', '')
    .trim()
  try {
    return evaluateExpression(body.startsWith('{') ? body : `{${body}}`, SCRIPT_SCOPE)
  } catch (error) {
    console.warn(`${TAG} 脚本解析失败，使用基础组件定义:`, error.message)
    const name = /name\s*:\s*(['"`])(.*?)\1/.exec(script)?.[2] || config?.component
    return { name, props: datasProps() }
  }
}

function withFallbackTemplate(definition, config, scopeId) {
  const scope = scopeId ? ` ${scopeId}` : ''
  const ownData = definition.data
  return {
    ...definition,
    template: `<div class="external-component-fallback"${scope}><h3>{{ config.text || 'External Component' }}</h3><p>{{ config.description || 'No template found' }}</p></div>`,
    data() {
      return { ...(typeof ownData === 'function' ? ownData.call(this, this) : {}), config: config ?? {} }
    }
  }
}

export async function injectStyles(css, id, scopeId) {
  const style = document.createElement('style')
  style.id = id
  style.type = 'text/css'
  style.textContent = css
  if (scopeId) style.setAttribute('data-vue-scope-id', scopeId)
  // First in the head, so that the page's later style sheets override it.
  document.head.insertBefore(style, document.head.firstChild)
  void document.body?.offsetHeight
  await new Promise((resolve) => requestAnimationFrame(() => resolve()))
}

export function removeInjectedStyles() {
  for (const style of document.querySelectorAll('style[id]')) {
    if (STYLE_ID_PREFIXES.some((prefix) => style.id.startsWith(prefix))) style.remove()
  }
}

const styleIdOf = (config, isEditor) =>
  `${isEditor ? 'external-editor-' : 'external-component-'}${config?.unique_id || config?.component || Date.now()}`

// Resolves with a component definition, never fails: what cannot be loaded
// becomes an ErrorComponent that shows why. A component (not an editor) is
// registered under its configured tag, unless the library already uses it.
export async function createComponentDefinition(source, config, isEditor = false) {
  try {
    if (!source || typeof source !== 'string') throw new Error('组件代码为空')
    const parsed = parseSFCComponent(source)
    let definition = parsed.script
      ? scriptDefinition(parsed.script, config)
      : { name: config?.component || 'ExternalComponent', props: datasProps() }
    if (parsed.template) {
      definition = { ...definition, template: parsed.scopeId ? addScopeIdToTemplate(parsed.template, parsed.scopeId) : parsed.template }
    } else {
      definition = withFallbackTemplate(definition, config, parsed.scopeId)
    }
    if (parsed.scopeId) Object.assign(definition, { __scopeId: parsed.scopeId, _scopeId: parsed.scopeId })
    if (!isEditor && config?.component) {
      try {
        registerDevelopmentComponent(config.component, definition)
      } catch (error) {
        console.warn(`${TAG} 注册组件失败:`, error)
      }
    }
    if (parsed.styles.length) {
      const id = styleIdOf(config, isEditor)
      document.getElementById(id)?.remove()
      await injectStyles(parsed.styles.join('\n'), id, parsed.scopeId)
    } else {
      console.warn(`${TAG} ⚠️ 没有找到任何样式内容`)
    }
    return markRaw(definition)
  } catch (error) {
    console.error(`${TAG} 创建组件定义失败:`, error)
    return errorComponent(error?.message, config)
  }
}
