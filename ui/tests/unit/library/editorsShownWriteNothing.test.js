// Showing an editor is no edit: drawn fresh for a node, or shown again after
// it was kept for later while the node changed, it leaves the node as it was,
// whatever value its fields hold to a range.
import { describe, it, expect, vi } from 'vitest'
import { defineAsyncComponent } from 'vue'
import { newDatas, settle, keepEditor, mountEditorForTest, withEditorTests } from './support.js'
import checkbox from '@/components/library/basic/checkbox/config.js'
import CheckboxEditor from '@/components/library/basic/checkbox/editor.vue'
import progress from '@/components/library/basic/progress/config.js'
import ProgressEditor from '@/components/library/basic/progress/editor.vue'
import tree from '@/components/library/basic/tree/config.js'
import TreeEditor from '@/components/library/basic/tree/editor.vue'
import text from '@/components/library/basic/text/config.js'
import TextEditor from '@/components/library/basic/text/editor.vue'
import barchart from '@/components/library/basic/barchart/config.js'
import BarchartEditor from '@/components/library/basic/barchart/editor.vue'
import carousel from '@/components/library/basic/carousel/config.js'
import CarouselEditor from '@/components/library/basic/carousel/editor.vue'
import message from '@/components/library/service/message/config.js'
import MessageEditor from '@/components/library/service/message/editor.vue'

withEditorTests()

// The panel's two ways of holding an editor: set up at once, or loaded on
// demand as the program registers them (kept as its loader).
const HELD = [
  ['set up at once', (editor) => editor],
  ['loaded on demand', (editor) => defineAsyncComponent(async () => editor)]
]

async function mountKept(editor, datas) {
  const kept = keepEditor(editor, datas)
  await vi.waitFor(() => expect(kept.wrapper.find('form').exists()).toBe(true))
  return kept
}

// Each row: the editor, a value its field holds to a range, and one inside it.
// The number fields and sliders of Element Plus write their correction of a
// value outside their range into their model as they are drawn with it.
const OUTSIDE = [
  ['checkbox: no limit (0) where the field starts at 1', CheckboxEditor, checkbox, { max: 0 }, { max: 3 }],
  ['progress: a line wider than the field allows', ProgressEditor, progress, { strokeWidth: 30 }, { strokeWidth: 6 }],
  ['progress: a line width held as text', ProgressEditor, progress, { strokeWidth: '8' }, { strokeWidth: 6 }],
  ['tree: an indent below the field\'s least', TreeEditor, tree, { indent: 2 }, { indent: 20 }],
  ['text: a line limit past the field\'s most', TextEditor, text, { lineClamp: '40' }, { lineClamp: '3' }],
  ['barchart: a bar width past the slider\'s end', BarchartEditor, barchart, { barPercentage: 3 }, { barPercentage: 0.5 }],
  ['carousel: a first slide past the last one', CarouselEditor, carousel, { initialIndex: 9 }, { initialIndex: 1 }],
  ['message: a repeat count of 0 where the field starts at 1', MessageEditor, message, { grouping: true, repeatNum: 0 }, { grouping: true, repeatNum: 2 }]
]

describe.each(OUTSIDE)('%s', (_, editor, config, outside, inside) => {
  // A fresh editor fills the defaults a node lacks (no edit either); the value stays.
  it('drawn fresh for the node, leaves the value as it was', async () => {
    const datas = newDatas(config, outside)
    mountEditorForTest(editor, datas)
    await settle()
    expect(Object.fromEntries(Object.keys(outside).map((key) => [key, datas[key]]))).toEqual(outside)
  })

  it.each(HELD)('%s, set to it while the editor is put away and shown again, leaves the node as it was', async (__, held) => {
    const datas = newDatas(config, inside)
    const { putAway, showAgain } = await mountKept(held(editor), datas)
    await putAway()
    await settle()
    Object.assign(datas, outside)
    const changed = JSON.stringify(datas)
    await settle()
    expect(JSON.stringify(datas)).toBe(changed)
    await showAgain()
    await settle()
    expect(JSON.stringify(datas)).toBe(changed)
  })
})

it('a field shown for no limit of the checkbox is empty with its hint, and a limit entered there is written', async () => {
  const datas = newDatas(checkbox, { max: 0 })
  const wrapper = mountEditorForTest(CheckboxEditor, datas)
  const limit = wrapper.findAllComponents({ name: 'ElFormItem' }).find((item) => item.props('label') === '最多选择').find('input')
  expect([limit.element.value, limit.attributes('placeholder')]).toEqual(['', '最多选择数量（0为不限制）'])
  await limit.setValue('2')
  expect(datas.max).toBe(2)
})

// Put away, no part of an editor draws: what the hidden node's change would
// draw (and a control would answer) waits until the editor is shown again.
it.each(HELD)('an editor %s draws nothing of its node while put away, and draws the node as it is once shown again', async (_, held) => {
  const datas = newDatas(progress, { componentName: '甲' })
  const { wrapper, putAway, showAgain } = await mountKept(held(ProgressEditor), datas)
  const nameShown = () => wrapper.findAll('input').some((input) => input.element.value === '乙')
  const form = wrapper.find('form').element
  await putAway()
  await settle()
  datas.componentName = '乙'
  await settle()
  expect(form.querySelector('input').value).toBe('甲')
  await showAgain()
  await vi.waitFor(() => expect(nameShown()).toBe(true))
})
