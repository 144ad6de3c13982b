import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { quiet, newDatas, mountPart, mountEditor, command, settle, placeRecorded, unmountParts } from './support.js'
import config from '@/components/library/basic/tree/config.js'
import Tree, { isAddress, keepsNode, labelOf, registeredIcon } from '@/components/library/basic/tree/index.vue'
import TreeEditor from '@/components/library/basic/tree/editor.vue'
import { countNodes, flatten, levelText, newNodeId, removeNode, sampleTree } from '@/components/library/basic/tree/treeEditorRules.js'

beforeEach(quiet)
afterEach(() => {
  unmountParts()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const place = (overrides) => placeRecorded(Tree, config, overrides)

describe('tree rules', () => {
  it.each([
    ['', { label: 'x' }, true],
    ['手册', { label: '用户手册.pdf' }, true],
    ['Doc', { label: 'doc' }, false],
    ['a', { name: 'a' }, false]
  ])('the filter %j on %j keeps it: %s', (text, data, kept) => {
    expect(keepsNode(text, data)).toBe(kept)
  })

  it.each([
    ['/assets/x.png', true], ['./x.png', true], ['https://host/x.png', true], ['data:image/png;base64,AA', true],
    ['📁', false], ['javascript:alert(1)', false], ['', false]
  ])('the icon %j is an image address: %s', (value, address) => {
    expect(isAddress(value)).toBe(address)
  })

  it('takes the expand arrow only from registered icons', () => {
    expect(registeredIcon('ArrowRight')).toBeTruthy()
    expect(registeredIcon('NoSuchIcon')).toBeUndefined()
    expect(registeredIcon('constructor')).toBeUndefined()
  })

  it('labels by label, name, title, then "Untitled"', () => {
    expect([labelOf({ label: 'a' }), labelOf({ name: 'b' }), labelOf({ title: 'c' }), labelOf({})]).toEqual(['a', 'b', 'c', 'Untitled'])
  })
})

describe('the tree', () => {
  it('a new tree shows the sample; an emptied one stays empty, also when made again', async () => {
    const { api, datas, wrapper } = place()
    await nextTick()
    expect(wrapper.text()).toContain('根节点2')
    api.setData([])
    await nextTick()
    expect(wrapper.find('.tree-empty').text()).toBe('暂无数据')
    wrapper.unmount()
    const again = mountPart(Tree, datas)
    await nextTick()
    expect(datas.treeData).toEqual([])
    expect(again.find('.tree-empty').exists()).toBe(true)
    again.unmount()
  })

  it('checks all by command and reports the real key lists', async () => {
    const { api, datas, wrapper, events } = place({ defaultExpandAll: true })
    await nextTick()
    command(datas, 'checkAll')
    await settle()
    expect(api.getCheckedKeys().sort()).toEqual(['1', '1-1', '1-2', '2', '2-1'])
    const tree = wrapper.findComponent({ name: 'ElTree' })
    tree.vm.$emit('check-change', datas.treeData[0], true, false)
    tree.vm.$emit('node-expand', datas.treeData[1])
    const change = events.find((event) => event.eventType === 'check-change').data
    expect(change.checkedKeys.sort()).toEqual(['1', '1-1', '1-2', '2', '2-1'])
    expect(events.find((event) => event.eventType === 'node-expand').data.expandedKeys).toEqual(['1', '2'])
  })

  it('a right click carries the pointer position and button, not the DOM event', async () => {
    const { datas, wrapper, events } = place()
    await nextTick()
    wrapper.findComponent({ name: 'ElTree' }).vm.$emit('node-contextmenu', new MouseEvent('contextmenu', { clientX: 12, clientY: 34, button: 2 }), datas.treeData[0], {}, {})
    expect(events[0].data).toEqual({ node: datas.treeData[0], nodeKey: '1', x: 12, y: 34, button: 2 })
  })
})

describe('the tree editor', () => {
  it('deletes the very node asked for, also when its id repeats', () => {
    const list = [{ id: 'a', children: [{ id: 'x', label: 'first' }] }, { id: 'x', label: 'second' }]
    removeNode(list, list[1])
    expect(list).toEqual([{ id: 'a', children: [{ id: 'x', label: 'first' }] }])
  })

  it('gives new nodes the first unused id and counts every level', () => {
    const tree = sampleTree()
    expect(countNodes(tree)).toBe(7)
    expect(newNodeId([{ id: 'node-1' }, { id: 'x', children: [{ id: 'node-2' }] }])).toBe('node-3')
    expect(flatten(tree).map(({ level }) => levelText(level)).slice(0, 3)).toEqual(['1', '—2', '——3'])
  })

  it('adds, deletes and saves nodes in the data dialog; "取消" drops the working copy', async () => {
    const datas = newDatas(config)
    const wrapper = mountEditor(TreeEditor, datas)
    await wrapper.findAll('button').find((found) => found.text().startsWith('编辑数据')).trigger('click')
    await nextTick()
    const button = (text) => [...document.querySelectorAll('.el-dialog button')].find((found) => found.textContent.trim() === text)
    button('添加根节点').click()
    button('添加根节点').click()
    await nextTick()
    button('取消').click()
    await nextTick()
    expect(countNodes(datas.treeData)).toBe(5)
    await wrapper.findAll('button').find((found) => found.text().startsWith('编辑数据')).trigger('click')
    await nextTick()
    button('添加根节点').click()
    button('添加根节点').click()
    await nextTick()
    button('确定').click()
    await nextTick()
    expect(datas.treeData.slice(-2).map((node) => node.id)).toEqual(['node-1', 'node-2'])
  })
})
