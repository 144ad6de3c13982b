export const DEFAULT_COLUMNS = Object.freeze([
  Object.freeze({ label: 'ID', prop: 'id', width: 100, align: 'center' }),
  Object.freeze({ label: '名称', prop: 'name', width: 200, align: 'left' })
])

export const FALLBACK_DATA_TEXT = '[{"id":1,"name":"测试1"},{"id":2,"name":"测试2"}]'

export const newColumn = (n) => ({ label: `列${n}`, prop: `column${n}`, width: 150, align: 'center' })

export const columnTitle = (column, index) => `列 ${index + 1}: ${column.label || '未命名列'}`

// The sample data as the text area shows it; null when it cannot be written out.
export function dataText(data) {
  try {
    return JSON.stringify(data ?? [], null, 2)
  } catch (error) {
    console.error('加载表格数据失败:', error)
    return null
  }
}

// The list a data text holds, or null (with the reason on the console).
export function parseDataText(text) {
  let value
  try {
    value = JSON.parse(text)
  } catch (error) {
    console.error('解析表格数据失败:', error)
    return null
  }
  if (!Array.isArray(value)) {
    console.error('表格数据格式不正确，应为数组')
    return null
  }
  return value
}
