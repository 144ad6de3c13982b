// The image editor's fill-ins and switch rules, apart from the form.
const FILL_EMPTY = { imageSrc: '', alt: '图片', fit: 'cover', objectPosition: 'center', width: '100%', height: '100%', borderRadius: '0px' }
const FILL_ABSENT = { showLoading: true, showError: true, lazy: false, disabled: false }

export function fillImageDefaults(datas) {
  for (const [key, value] of Object.entries(FILL_EMPTY)) {
    if (datas[key] === undefined || datas[key] === '') datas[key] = value
  }
  for (const [key, value] of Object.entries(FILL_ABSENT)) {
    if (datas[key] === undefined) datas[key] = value
  }
}

export const leadingInteger = (text) => Number.parseInt(String(text ?? ''), 10) || 0

export const imageEditorState = (datas) => ({
  radiusOn: datas.borderRadius !== '0px',
  sizeOn: datas.width !== '100%' || datas.height !== '100%',
  radius: leadingInteger(datas.borderRadius)
})

// Turning the radius on gives a visible corner at once; off squares it again.
export function applyRadiusSwitch(datas, on) {
  if (on) {
    if (datas.borderRadius === '0px') datas.borderRadius = '4px'
  } else {
    datas.borderRadius = '0px'
  }
  return leadingInteger(datas.borderRadius)
}

export function applySizeSwitch(datas, on) {
  if (on) return
  datas.width = '100%'
  datas.height = '100%'
}
