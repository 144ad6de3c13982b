// The editor's rules for the tab list, kept apart from its dialog so they can be checked alone.
import config from './config.js'

const ALWAYS_STORED = ['disabled', 'animated']

// Fills the defaults into keys that are empty; the two flags only when absent,
// since false is a value of theirs.
export function fillEditorDefaults(datas) {
  for (const [key, value] of Object.entries(config.setStyle)) {
    if (key === 'componentName' || key === 'tabsData') continue
    const missing = ALWAYS_STORED.includes(key) ? datas[key] === undefined : datas[key] === undefined || datas[key] === null || datas[key] === ''
    if (missing) datas[key] = value
  }
  if (!Array.isArray(datas.tabsData) || datas.tabsData.length === 0) datas.tabsData = structuredClone(config.setStyle.tabsData)
}

export function markActive(tabs, activeTab) {
  for (const tab of tabs) tab.active = tab.id === activeTab
}

// After any change of the list the active id must name one of its tabs.
export function keepActiveInList(datas) {
  const tabs = datas.tabsData
  if (!Array.isArray(tabs) || tabs.length === 0) return
  if (!tabs.some((tab) => tab.id === datas.activeTab)) datas.activeTab = tabs[0].id
}

// The underline look's marker reads badly in the other looks' default colour.
export function chooseLook(datas, look) {
  datas.tabsStyle = look
  if (look === 'underline' && datas.activeColor === '#667eea') datas.activeColor = '#ff4d4f'
}

export function addTab(datas) {
  const position = datas.tabsData.length + 1
  datas.tabsData.push({ id: `tab${position}`, label: `标签${position}`, active: false })
}

// Gives the warning to show when the tab may not go, or ''.
export function deleteTab(datas, index) {
  if (datas.tabsData.length <= 1) return '至少需要保留一个标签'
  const [removed] = datas.tabsData.splice(index, 1)
  if (removed.id === datas.activeTab) datas.activeTab = datas.tabsData[0].id
  return ''
}
