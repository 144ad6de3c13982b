// A list open in an editor when the editor is put away by a selection no
// click made (a host's, an undo's) is closed with it: shown again, the first
// click on it opens it.
import { it, expect, vi } from 'vitest'
import { newDatas, settle, keepEditor, withEditorTests } from './support.js'
import timepicker from '@/components/library/basic/timepicker/config.js'
import TimepickerEditor from '@/components/library/basic/timepicker/editor.vue'
import datetime from '@/components/library/basic/datetime/config.js'
import DatetimeEditor from '@/components/library/basic/datetime/editor.vue'

withEditorTests()

const listsShown = () => [...document.querySelectorAll('.el-select-dropdown')].filter((list) => list.closest('.el-popper').style.display !== 'none')

// Each editor with the label of a list it holds.
const LISTS = [
  ['the time picker\'s format', TimepickerEditor, timepicker, '显示格式'],
  ['the date picker\'s type', DatetimeEditor, datetime, '选择器类型']
]

it.each(LISTS)('%s list, open when its editor is put away, opens at the first click once the editor is shown again', async (_, editor, config, label) => {
  const { wrapper, putAway, showAgain } = keepEditor(editor, newDatas(config))
  const list = () => wrapper.findAllComponents({ name: 'ElFormItem' }).find((item) => item.props('label') === label).find('.el-select__wrapper')
  await list().trigger('click')
  await vi.waitFor(() => expect(listsShown()).toHaveLength(1))
  await putAway()
  await vi.waitFor(() => expect(listsShown()).toHaveLength(0))
  await showAgain()
  await settle()
  expect(listsShown()).toHaveLength(0)
  await list().trigger('click')
  await vi.waitFor(() => expect(listsShown()).toHaveLength(1))
})
