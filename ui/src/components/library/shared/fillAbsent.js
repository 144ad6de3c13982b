// Editors fill in the defaults a stored node lacks, leaving every value it has.
export function fillAbsent(datas, defaults, skip = []) {
  for (const [key, value] of Object.entries(defaults)) {
    if (!skip.includes(key) && datas[key] === undefined) datas[key] = structuredClone(value)
  }
}

// Some editors also replace values that are there but empty.
export function fillEmpty(datas, defaults) {
  for (const [key, value] of Object.entries(defaults)) {
    if (!datas[key]) datas[key] = structuredClone(value)
  }
}
