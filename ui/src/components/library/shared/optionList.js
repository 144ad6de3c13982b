// Rules of the list dialogs (choice options, date shortcuts), kept apart from
// the dialog so they can be checked without a window.

export const copyList = (list) => (Array.isArray(list) ? JSON.parse(JSON.stringify(list)) : [])

// The value unchanged when no other entry holds it, else the value with "_k"
// appended for the smallest k from 1 that no other entry holds.
export function uniqueValue(list, index, value) {
  const taken = new Set(list.filter((_, i) => i !== index).map((item) => item?.value))
  if (!taken.has(value)) return value
  let k = 1
  while (taken.has(`${value}_${k}`)) k += 1
  return `${value}_${k}`
}

// make(n) for the smallest n from 1 that is not taken: ids and keys stay
// unique however fast entries are added.
export function firstUnused(taken, make) {
  const used = new Set(taken)
  let n = 1
  while (used.has(make(n))) n += 1
  return make(n)
}

export function moveEntry(list, index, offset) {
  const other = index + offset
  if (other < 0 || other >= list.length) return
  const entry = list[index]
  list[index] = list[other]
  list[other] = entry
}

export const isBlank = (value) => value === undefined || value === null || String(value).trim() === ''

export function checkChoiceOptions(options) {
  if (!options.length) return '至少需要一个选项'
  if (options.some((option) => isBlank(option.label) || isBlank(option.value))) return '所有选项都必须填写标签和值'
  return ''
}

export function fillDefaultOptions(datas) {
  if (Array.isArray(datas.options) && datas.options.length) return
  datas.options = [1, 2, 3].map((n) => ({ label: `选项${n}`, value: String(n), disabled: false }))
}
