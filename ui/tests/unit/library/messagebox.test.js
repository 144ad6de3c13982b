import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { reactive } from 'vue'
import { mount } from '@vue/test-utils'
import { QuestionFilled, Edit } from '@element-plus/icons-vue'
import componentBridgeService from '@/services/bridge/ComponentBridgeService'

// Each opened box is answered with the next scripted action.
const boxes = vi.hoisted(() => ({ opened: [], answers: [] }))
vi.mock('element-plus', async (original) => {
  const actual = await original()
  const settle = (answer, value) =>
    answer === 'confirm' ? Promise.resolve(value === undefined ? answer : { value, action: answer }) : Promise.reject(answer)
  const ElMessageBox = (options) => {
    boxes.opened.push(options)
    return settle(boxes.answers.shift())
  }
  ElMessageBox.prompt = (message, title, options) => {
    boxes.opened.push({ message, title, ...options })
    return settle(boxes.answers.shift(), 'Alice')
  }
  return { ...actual, ElMessageBox }
})

const { default: MessageBoxService, boxOptions, promptOptions, resolveIcon } = await import('@/components/library/service/messagebox/index.vue')
const { default: config } = await import('@/components/library/service/messagebox/config.js')

let events
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  events = []
  boxes.opened.length = 0
  boxes.answers.length = 0
  vi.spyOn(componentBridgeService, 'sendMessage').mockImplementation((eventType, _datas, data) => events.push({ eventType, data }))
})
afterEach(() => vi.restoreAllMocks())

let serial = 0
function placeService() {
  const datas = reactive({ ...structuredClone(config.setStyle), id: `service-messagebox-${++serial}` })
  const wrapper = mount(MessageBoxService, { props: { datas } })
  const command = async (action, data) => {
    componentBridgeService._handleTransportMessage('webview', { targetId: datas.id, action, data, messageId: 'm-3' })
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
  return { datas, wrapper, command, api: () => window.OrvaneAPI.getComponent(datas.id) }
}

describe('box options', () => {
  const datas = config.setStyle
  it.each([
    [{ showCancel: true, showCancelButton: false }, { showCancelButton: false }],
    [{ showCancel: true }, { showCancelButton: true }],
    [{ cancelText: '否', confirmButtonText: '是' }, { cancelButtonText: '否', confirmButtonText: '是' }],
    [{ title: '', type: '' }, { title: '提示', type: 'info' }],
    [{ center: false, draggable: true }, { center: false, draggable: true }]
  ])('from %j', (given, expected) => {
    expect(boxOptions(given, datas)).toMatchObject({ distinguishCancelAndClose: true, ...expected })
  })

  it('never passes markup, unknown keys or texts standing in for functions', () => {
    const given = { dangerouslyUseHTMLString: true, zIndex: 1, callback: 'alert(1)', beforeClose: 5 }
    for (const options of [boxOptions(given, datas), promptOptions(given, datas)]) {
      expect(Object.keys(options)).not.toEqual(expect.arrayContaining(['dangerouslyUseHTMLString']))
      expect(options).not.toHaveProperty('zIndex')
      expect(options).not.toHaveProperty('callback')
      expect(options).not.toHaveProperty('beforeClose')
    }
  })

  it.each([
    ['QuestionFilled', QuestionFilled],
    ['question', QuestionFilled],
    ['EDIT', Edit],
    ['', undefined],
    [7, undefined],
    ['nosuchicon', undefined]
  ])('icon %j', (name, icon) => {
    expect(resolveIcon(name)).toBe(icon)
  })

  it('lets a call\'s own input options win over the defaults', () => {
    expect(promptOptions({ confirmText: 'OK', inputPlaceholder: '名字', confirmButtonText: 'Go' }, datas)).toMatchObject({
      confirmButtonText: 'Go',
      cancelButtonText: '取消',
      inputPlaceholder: '名字',
      inputErrorMessage: '输入的数据不合法!',
      inputType: 'text',
      inputValue: ''
    })
  })
})

describe('message-box service', () => {
  it.each([
    ['confirm', { confirmed: true, action: 'confirm' }, 'confirmed'],
    ['cancel', { cancelled: true, action: 'cancel' }, 'cancelled'],
    ['close', { closed: true, action: 'close' }, 'closed']
  ])('a confirm box answered with %s replies and sends "confirm" with its confirmId', async (answer, result, eventType) => {
    const { command } = placeService()
    boxes.answers.push(answer)
    await command('confirm', { title: '删除', content: '确定吗?', options: { confirmId: 'c-1', customData: { row: 2 } } })
    expect(boxes.opened[0]).toMatchObject({ title: '删除', message: '确定吗?', type: 'warning', showCancelButton: true })
    expect(events.map((event) => event.eventType)).toEqual(['confirm', 'response'])
    expect(events[0].data).toEqual({ title: '删除', message: '确定吗?', result, confirmId: 'c-1', customData: { row: 2 }, eventType })
    expect(events[1].data).toMatchObject({ action: 'confirm', result, messageId: 'm-3' })
  })

  it('an input box confirmed or cancelled sends "prompt" and never rejects', async () => {
    const { api } = placeService()
    boxes.answers.push('confirm', 'cancel')
    expect(await api().prompt('姓名', '请输入', { promptId: 'p-1' })).toEqual({ confirmed: true, value: 'Alice' })
    expect(await api().prompt('姓名', '请输入')).toEqual({ cancelled: true, value: null })
    expect(events.map((event) => [event.eventType, event.data.eventType, event.data.inputValue, event.data.promptId])).toEqual([
      ['prompt', 'confirmed', 'Alice', 'p-1'],
      ['prompt', 'cancelled', null, undefined]
    ])
  })

  it('plain boxes send no event, and the call\'s type wins', async () => {
    const { api } = placeService()
    boxes.answers.push('confirm')
    expect(await api().error('标题', '<b>文字</b>', { type: 'info' })).toEqual({ confirmed: true, action: 'confirm' })
    expect(boxes.opened[0]).toMatchObject({ type: 'info', message: '<b>文字</b>' })
    expect(boxes.opened[0]).not.toHaveProperty('dangerouslyUseHTMLString')
    expect(events).toEqual([])
  })
})
