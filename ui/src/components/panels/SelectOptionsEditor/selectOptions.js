// A select's options may be plain texts; the editor works on records.
export function readSelectOption(entry) {
  if (entry === null || typeof entry !== 'object') return { label: entry, value: entry }
  return { label: entry.label ?? '', value: entry.value ?? entry.label ?? '' }
}

export const FIRST_SELECT_OPTION = Object.freeze({ label: '选项1', value: 'option1' })

export const newSelectOption = (n) => ({ label: `选项${n}`, value: `option${n}` })
