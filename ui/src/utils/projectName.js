// npm's own limit for a package name.
export const PROJECT_NAME_MAX_LENGTH = 214

// What a project name may hold, told to users before and after they type one.
export const PROJECT_NAME_RULE = '项目名称只能包含英文字母、数字、"-"、"_"和"."，并以字母或数字开头'

// The project name becomes the archive's root folder, the archive's file name,
// the package name and the built copy's folder, so it must be one plain file
// name that npm also takes: ASCII letters, digits, "-", "_" and ".", beginning
// with a letter or digit, never "..". Answers the reason as a message, or null
// for a usable name.
export function checkProjectName(name) {
  if (typeof name !== 'string' || name === '') return '项目名称不能为空'
  if (name.length > PROJECT_NAME_MAX_LENGTH) return `项目名称不能超过${PROJECT_NAME_MAX_LENGTH}个字符`
  if (/[/\\]/.test(name)) return '项目名称不能包含路径分隔符'
  if (name.includes('..')) return '项目名称不能包含".."'
  if (!/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(name)) return PROJECT_NAME_RULE
  return null
}
