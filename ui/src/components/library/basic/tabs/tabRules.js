// The tab manager's rules, kept apart from its dialog so they can be checked alone.
export const newTab = (position) => ({
  label: `Tab ${position}`,
  name: String(position),
  content: `Tab ${position} content`,
  disabled: false,
  closable: false,
  lazy: false,
  showIcon: false,
  iconUrl: '',
  iconWidth: 16,
  iconHeight: 16
})

export function fillEditorDefaults(datas) {
  datas.type ??= ''
  datas.tabPosition ??= 'top'
  datas.stretch ??= false
  datas.closable ??= false
  if (!Array.isArray(datas.tabItems) || datas.tabItems.length === 0) datas.tabItems = [newTab(1)]
  for (const tab of datas.tabItems) {
    tab.showIcon ??= false
    if (!tab.iconUrl && tab.icon) tab.iconUrl = tab.icon
    delete tab.icon
    if (!tab.iconUrl) tab.iconUrl = ''
    if (!tab.iconWidth) tab.iconWidth = 16
    if (!tab.iconHeight) tab.iconHeight = 16
  }
  if (!datas.defaultActive) datas.defaultActive = datas.tabItems[0]?.name || '1'
  datas.enableExternalInteraction ??= true
  datas.eventTypes ??= { tabClick: true, tabChange: true, tabRemove: true }
  datas.customEventId ??= ''
}

const isBlank = (text) => !String(text ?? '').trim()

// Mends one row when a field loses focus; gives the warning to show, or ''.
export function mendTabRow(tabs, index, field, now = Date.now()) {
  const tab = tabs[index]
  if (field === 'label') {
    if (!isBlank(tab.label)) return ''
    tab.label = `Tab ${index + 1}`
    return '标签文本不能为空，已自动设置默认值'
  }
  if (isBlank(tab.name)) {
    tab.name = String(index + 1)
    return '名称标识不能为空，已自动设置默认值'
  }
  if (tabs.some((other, position) => position !== index && other.name === tab.name)) {
    tab.name = `${tab.name}_${now}`
    return '名称标识重复，已自动调整'
  }
  return ''
}

// The first fault of the tab list, as the text shown to the user, or ''.
export function tabListFault(tabs) {
  for (const [index, tab] of tabs.entries()) {
    const position = index + 1
    if (isBlank(tab.label)) return `第 ${position} 个标签的文本不能为空`
    if (isBlank(tab.name)) return `第 ${position} 个标签的名称标识不能为空`
    if (tabs.some((other, at) => at !== index && other.name === tab.name)) return `标签名称标识 "${tab.name}" 重复，请修改`
  }
  return ''
}

export function addTab(datas) {
  const tab = newTab(datas.tabItems.length + 1)
  datas.tabItems.push(tab)
  datas.defaultActive = tab.name
}

export function deleteTab(datas, index) {
  if (datas.tabItems.length <= 1) return
  const [removed] = datas.tabItems.splice(index, 1)
  if (removed.name === datas.defaultActive) datas.defaultActive = datas.tabItems[0]?.name || '1'
}

// The first fault of an edited copy of the tab at index, or ''.
export function tabSettingsFault(tabs, index, copy) {
  if (isBlank(copy.label)) return '标签文本不能为空'
  if (isBlank(copy.name)) return '名称标识不能为空'
  if (tabs.some((other, at) => at !== index && other.name === copy.name)) return '名称标识已存在，请使用其他名称'
  return ''
}

// What the preview calls an icon: the last segment of its address.
export function iconCaption(address) {
  const path = String(address ?? '').split(/[?#]/)[0]
  return path.split('/').filter(Boolean).at(-1) || '图标'
}
