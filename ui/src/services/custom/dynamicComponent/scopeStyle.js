// Scopes the style of a component shown on the debug canvas under the class of
// its wrapper, so its rules reach only the elements it renders. The text is
// read by a real CSS parser: comments, strings and the word "scoped" inside
// them are only text, and every style is scoped.
import postcss from 'postcss'

export const scopeClassOf = (scopeId) => `dynamic-component-${scopeId}`

// Keyframe steps and at-rule names are not selectors of elements.
const KEEP_AS_IS = /^(from|to|\d+(\.\d+)?%|@.*)$/

const insideKeyframes = (node) => {
  for (let parent = node.parent; parent; parent = parent.parent) {
    if (parent.type === 'atrule' && /keyframes$/i.test(parent.name)) return true
  }
  return false
}

// A rule nested in another rule is already inside its scoped parent.
const nestedInRule = (node) => {
  for (let parent = node.parent; parent; parent = parent.parent) {
    if (parent.type === 'rule') return true
  }
  return false
}

export function scopeCss(css, scopeId) {
  const prefix = `.${scopeClassOf(scopeId)} `
  const root = postcss.parse(css)
  root.walkRules((rule) => {
    if (insideKeyframes(rule) || nestedInRule(rule)) return
    const parts = rule.selectors.map((part) => part.trim()).filter(Boolean)
    rule.selector = parts.map((part) => (KEEP_AS_IS.test(part) ? part : prefix + part)).join(', ')
  })
  return root.toString()
}

// {css, styleElement}: no element for an empty style or one that cannot be read.
export function compileStyle(styleText, scopeId) {
  if (!styleText || !styleText.trim()) return { css: '', styleElement: null }
  try {
    const css = scopeCss(styleText, scopeId)
    const styleElement = document.createElement('style')
    styleElement.setAttribute('data-dynamic-component', scopeId)
    styleElement.type = 'text/css'
    styleElement.textContent = css
    return { css, styleElement }
  } catch (error) {
    console.error('[DynamicComponentService] 样式编译失败:', error)
    return { css: '', styleElement: null }
  }
}
