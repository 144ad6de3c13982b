import 'fake-indexeddb/auto'
import { describe, it, expect, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import RightPanel from '@/components/panels/RightPanel/RightPanel.vue'
import TimepickerEditor from '@/components/library/basic/timepicker/editor.vue'
import LinechartEditor from '@/components/library/basic/linechart/editor.vue'
import RightclickmenuEditor from '@/components/library/service/rightclickmenu/editor.vue'
import timepicker from '@/components/library/basic/timepicker/config.js'
import linechart from '@/components/library/basic/linechart/config.js'
import DynamicComponentLoader from '@/services/registry/DynamicComponentLoader.js'
import { projectSaveLoadService } from '@/services/project/projectSaveLoadService.js'
import { mountWith, flushPromises, withFreshEditor } from './support.js'

// What a user-made component's editor does: it writes into the datas it is given.
const UserMadeEditor = defineComponent({
  props: { datas: { type: Object, required: true } },
  setup(props) {
    const datas = props.datas
    return () => h('button', { class: 'user-made-editor', onClick: () => (datas.count = (datas.count ?? 0) + 1) }, 'add')
  }
})

const editor = withFreshEditor()
const components = { timepickerstyle: TimepickerEditor, linechartstyle: LinechartEditor, rightclickmenustyle: RightclickmenuEditor }
const datasOf = (id) => editor.store.findComponentById(editor.store.canvasComponents, id).props.datas

async function click(selector) {
  await vi.waitFor(() => expect(document.querySelector(selector)).not.toBeNull())
  document.querySelector(selector).click()
  await flushPromises()
}

// Each case: the node, the user's edit through its editor, and what the edit wrote.
// A library node holds its kind's defaults, as one made in the editor does.
const made = (config, datas) => ({ ...structuredClone(config.setStyle), ...datas })
const CASES = [
  [
    'a switch of the time picker editor',
    { id: 'n1', type: 'ov-timepicker', props: { datas: made(timepicker, { placeholder: '时间' }) } },
    () => click('.timepickerstyle .el-switch'),
    (datas) => datas.disabled === true
  ],
  [
    'the label dialog of the line chart editor',
    { id: 'n1', type: 'ov-linechart', props: { datas: made(linechart, { labels: ['一月'] }) } },
    async () => {
      const button = [...document.querySelectorAll('.linechartstyle button')].find((b) => b.textContent.trim() === '编辑标签')
      button.click()
      await flushPromises()
      const dialog = [...document.querySelectorAll('.el-dialog')].find((d) => d.textContent.includes('编辑标签'))
      for (const text of ['添加标签', '保存']) [...dialog.querySelectorAll('button')].find((b) => b.textContent.trim() === text).click()
      await flushPromises()
    },
    (datas) => datas.labels.length === 2
  ],
  [
    'the right-click menu service editor',
    { id: 'n1', type: 'rightclickmenu', component: 'rightclickmenu', props: { isServiceComponent: true, datas: { preventDefault: false } } },
    () => click('.rightclickmenu-style .el-checkbox'),
    (datas) => datas.preventDefault === true
  ],
  [
    "a user-made component's editor",
    { id: 'n1', type: 'customcomponent', props: { _isDatabaseComponent: true, _databaseId: 'made-1', datas: {} } },
    () => click('.user-made-editor'),
    (datas) => datas.count === 1
  ]
]

describe('RightPanel: an edit through a component editor', () => {
  it.each(CASES)('through %s marks the project unsaved and is one undo step, also after an undo', async (_, node, edit, wrote) => {
    vi.spyOn(DynamicComponentLoader, 'getEditor').mockReturnValue(UserMadeEditor)
    const { store } = editor
    store.addComponent(node)
    store.selectComponent('n1')
    projectSaveLoadService.markAsSaved()
    await mountWith(RightPanel, editor, { components })
    await flushPromises()
    expect(projectSaveLoadService.hasUnsavedChanges).toBe(false)

    // The undo puts the datas before the edit in the node's place; the editor
    // then writes into that one.
    for (const round of ['the first edit', 'an edit after an undo']) {
      projectSaveLoadService.markAsSaved()
      await edit()
      expect(wrote(datasOf('n1')), round).toBe(true)
      expect(projectSaveLoadService.hasUnsavedChanges, round).toBe(true)
      store.undo()
      await flushPromises()
      expect(wrote(datasOf('n1')), round).toBe(false)
    }
    // each undo took back an edit, not the node
    expect(store.canvasComponents.map((shown) => shown.id)).toEqual(['n1'])
  })
})
