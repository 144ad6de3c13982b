// Markup goes through DOMPurify, which needs a faithful HTML parser.
// @vitest-environment jsdom
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { quiet, recordEvents, newDatas, mountEditor, settle } from './support.js'

const calls = vi.hoisted(() => ({ message: [], box: [], prompt: [], notification: [], toasts: [], answers: [] }))
vi.mock('element-plus', async (original) => {
  const actual = await original()
  const ElMessage = (options) => calls.message.push(options)
  ElMessage.closeAll = () => calls.toasts.push(['closeAll'])
  for (const type of ['success', 'info', 'warning', 'error']) ElMessage[type] = (text) => calls.toasts.push([type, text])
  const answer = () => {
    const next = calls.answers.shift() ?? 'confirm'
    return next === 'confirm' ? Promise.resolve(next) : Promise.reject(next)
  }
  const ElMessageBox = (options) => {
    calls.box.push(options)
    return answer()
  }
  ElMessageBox.prompt = (message, title, options) => {
    calls.prompt.push([message, title, options])
    return answer().then(() => ({ value: '张三' }))
  }
  const ElNotification = (options) => calls.notification.push(options)
  return { ...actual, ElMessage, ElMessageBox, ElNotification }
})

const { default: MessageEditor } = await import('@/components/library/service/message/editor.vue')
const { default: messageConfig } = await import('@/components/library/service/message/config.js')
const { default: BoxEditor } = await import('@/components/library/service/messagebox/editor.vue')
const { default: boxConfig } = await import('@/components/library/service/messagebox/config.js')
const { default: NotificationEditor } = await import('@/components/library/service/notification/editor.vue')
const { default: notificationConfig } = await import('@/components/library/service/notification/config.js')

let events
beforeEach(() => {
  quiet()
  events = recordEvents()
  for (const list of Object.values(calls)) list.length = 0
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const press = async (wrapper, item, text) => {
  const row = wrapper.findAll('.el-form-item').find((found) => found.find('.el-form-item__label').text() === item)
  await row.findAll('button').find((button) => button.text() === text).trigger('click')
  await settle()
}

describe('message editor samples', () => {
  it('show each type with the current settings, straight to Element Plus', async () => {
    const datas = newDatas(messageConfig, { duration: 0, showClose: true, offset: 40 })
    const wrapper = mountEditor(MessageEditor, datas)
    for (const label of ['主要', '成功', '信息', '警告', '错误']) await press(wrapper, '测试消息', label)
    expect(calls.message.map((options) => [options.type, options.message])).toEqual([
      ['primary', '这是主要消息提示'], ['success', '操作成功！'], ['info', '这是信息提示'], ['warning', '请注意，这是警告信息'], ['error', '发生了错误']
    ])
    expect(calls.message[0]).toMatchObject({ duration: 0, showClose: true, offset: 40, dangerouslyUseHTMLString: false })
    expect(calls.message.every((options) => options.onClose === undefined)).toBe(true)
    expect(events).toEqual([])
    wrapper.unmount()
  })

  it('renders markup only for the markup sample and the default text while markup is on', async () => {
    const datas = newDatas(messageConfig, { defaultMessage: '<b>默认</b>', defaultType: 'warning' })
    const wrapper = mountEditor(MessageEditor, datas)
    const markupButton = () => wrapper.findAll('button').find((button) => button.text() === 'HTML消息')
    expect(markupButton().attributes('disabled')).toBeDefined()
    datas.dangerouslyUseHTMLString = true
    await settle()
    await press(wrapper, '测试操作', 'HTML消息')
    await press(wrapper, '测试操作', '默认配置')
    expect(calls.message.map((options) => [options.type, options.dangerouslyUseHTMLString])).toEqual([['warning', true], ['warning', true]])
    expect(calls.message[0].message).toContain('<strong>这是</strong>')
    expect(calls.message[1].message).toBe('<b>默认</b>')
    wrapper.unmount()
  })

  it('groups three samples 100 ms apart and closes all with a toast', async () => {
    const datas = newDatas(messageConfig)
    const wrapper = mountEditor(MessageEditor, datas)
    vi.useFakeTimers()
    await wrapper.findAll('button').find((button) => button.text() === '分组消息').trigger('click')
    await vi.advanceTimersByTimeAsync(150)
    expect(calls.message).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(100)
    expect(calls.message.map((options) => [options.message, options.type, options.grouping])).toEqual(Array(3).fill(['这是分组消息测试', 'success', true]))
    vi.useRealTimers()
    await press(wrapper, '测试操作', '关闭所有')
    expect(calls.toasts).toEqual([['closeAll'], ['success', '所有消息已关闭']])
    wrapper.unmount()
  })
})

describe('message-box editor samples', () => {
  it.each([
    ['confirm', ['success', '用户点击了确认']],
    ['cancel', ['info', '用户点击了取消']],
    ['close', ['info', '用户关闭了消息框']]
  ])('a test box answered %s tells the user', async (answer, toast) => {
    calls.answers.push(answer)
    const datas = newDatas(boxConfig, { confirmText: '好', showCancel: true, center: true })
    const wrapper = mountEditor(BoxEditor, datas)
    await press(wrapper, '测试消息框', '错误')
    expect(calls.box[0]).toMatchObject({ title: '错误提示', message: '发生了一个错误，请检查', type: 'error', confirmButtonText: '好', showCancelButton: true, center: true })
    expect(calls.toasts).toEqual([toast])
    expect(events).toEqual([])
    wrapper.unmount()
  })

  it('the confirmation and input samples', async () => {
    calls.answers.push('cancel', 'confirm', 'cancel')
    const datas = newDatas(boxConfig, { cancelText: '算了', customClass: 'mine' })
    const wrapper = mountEditor(BoxEditor, datas)
    await press(wrapper, '测试确认框', '确认框')
    await press(wrapper, '测试输入框', '输入框')
    await press(wrapper, '测试输入框', '输入框')
    expect(calls.box[0]).toMatchObject({ title: '确认操作', message: '您确定要执行此操作吗？', type: 'warning', showCancelButton: true, cancelButtonText: '算了', customClass: 'mine' })
    expect(calls.prompt[0].slice(0, 2)).toEqual(['请输入您的姓名', '输入框测试'])
    expect(calls.prompt[0][2]).toMatchObject({ inputPlaceholder: '请输入姓名', cancelButtonText: '算了', customClass: 'mine' })
    expect(calls.toasts).toEqual([['info', '用户取消了操作'], ['success', '您输入的姓名是：张三'], ['info', '用户取消了输入']])
    wrapper.unmount()
  })
})

describe('notification editor samples', () => {
  it('show each type in the configured corner for the configured time', async () => {
    const datas = newDatas(notificationConfig, { defaultPosition: 'bottom-left', defaultDuration: 0, zIndex: 3000 })
    const wrapper = mountEditor(NotificationEditor, datas)
    for (const label of ['主要', '成功', '警告', '信息', '错误']) await press(wrapper, '测试通知', label)
    expect(calls.notification.map((options) => [options.type, options.title, options.message])).toEqual([
      ['primary', '主要通知', '这是一条主要通知消息'], ['success', '成功通知', '操作已成功完成！'], ['warning', '警告通知', '请注意，这是一条警告消息'],
      ['info', '信息通知', '这是一条普通信息提示'], ['error', '错误通知', '发生了一个错误，请检查']
    ])
    expect(calls.notification[0]).toMatchObject({ position: 'bottom-left', duration: 0, zIndex: 3000, showClose: true })
    wrapper.unmount()
  })
})
