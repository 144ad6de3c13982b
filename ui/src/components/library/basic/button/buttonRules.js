const LOOKS = ['plain', 'round', 'circle', 'disabled']
const DEFAULT_EVENT_TYPES = { mouseEnter: true, mouseLeave: true, mouseDown: true, mouseUp: true, click: true, doubleClick: false }

const isTrue = (value) => value === true || value === 'true'

// The editor's fill-ins; custom colours stay as the design has them.
export function fillButtonDefaults(datas) {
  if (!datas.buttonText) datas.buttonText = ''
  if (datas.type === undefined) datas.type = 'primary'
  if (datas.size === undefined) datas.size = 'default'
  if (datas.enableExternalInteraction === undefined) datas.enableExternalInteraction = true
  if (datas.eventTypes === undefined) datas.eventTypes = { ...DEFAULT_EVENT_TYPES }
  for (const look of LOOKS) {
    if (datas[look] !== isTrue(datas[look])) datas[look] = isTrue(datas[look])
  }
}

// A type chosen in the editor shows in its own colours: the design's custom
// ones go with the choice (never merely by opening the editor).
export function dropCustomColours(datas) {
  for (const key of ['backgroundColor', 'textColor', 'borderColor']) datas[key] = undefined
}

export const lookOf = (datas) => LOOKS.find((look) => datas[look] === true) ?? 'normal'

// At most one look stays set; true when the icon toggle must be on.
export function applyLook(datas, look) {
  for (const name of LOOKS) datas[name] = false
  if (look === 'normal') return false
  datas[look] = true
  if (look !== 'circle') return false
  if (!datas.icon) datas.icon = 'Edit'
  return true
}
