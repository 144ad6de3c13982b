// What the renderer's error panel shows for a failed render: the message, the
// stack and the likely causes, read from the words of the message.
const HINTS = [
  [['Unexpected token'], '可能存在语法错误，请检查组件代码的语法是否正确'],
  [['is not defined', 'Cannot read properties of undefined'], '组件中使用了未定义的变量或属性，请检查变量的声明和使用'],
  [['import', 'require'], '组件使用了导入语句，请确保所有依赖都已正确导入'],
  [['Failed to resolve component'], '组件中使用了未注册的子组件，请确保所有子组件都已正确注册'],
  [['v-model'], '组件中可能存在v-model使用错误，请检查v-model的绑定'],
  [['props'], '组件props配置可能有误，请检查props的定义和使用']
]

const GENERAL_HINTS = ['检查组件代码的语法和逻辑是否正确', '确保在组件中正确使用了Vue的生命周期钩子', '检查组件中的模板语法是否正确']

export function describeRenderFailure(error) {
  const isObject = error !== null && typeof error === 'object'
  const details = isObject ? error.message || '未知错误' : String(error ?? '未知错误')
  const matched = isObject ? HINTS.filter(([words]) => words.some((word) => details.includes(word))).map(([, hint]) => hint) : []
  return {
    message: '组件渲染失败',
    details,
    suggestions: matched.length ? matched : [...GENERAL_HINTS],
    stack: isObject ? error.stack || '' : ''
  }
}
