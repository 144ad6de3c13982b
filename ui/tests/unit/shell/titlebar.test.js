import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { h } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import CustomTitlebar from '@/components/shell/CustomTitlebar/CustomTitlebar.vue'

// A host that records every call; `failing` names the commands that reject.
function fakeHost({ maximized = false, failing = [] } = {}) {
  const calls = []
  const callbacks = new Map()
  let next = 1
  window.__ORVANE_INTERNALS__ = {
    invoke: vi.fn(async (cmd) => {
      calls.push(cmd)
      if (failing.includes(cmd)) throw new Error(`Command ${cmd} not allowed by ACL`)
      if (cmd === 'plugin:window|is_maximized') return maximized
      if (cmd === 'plugin:event|listen') return 7
      return null
    }),
    transformCallback: (fn) => { callbacks.set(next, fn); return next++ },
    unregisterCallback: (id) => callbacks.delete(id)
  }
  return {
    calls,
    resize: () => [...callbacks.values()].forEach((fn) => fn({ event: 'window-resized', id: 7, payload: {} })),
    set maximized(value) { maximized = value }
  }
}

async function mountBar(props = {}) {
  const wrapper = mount(CustomTitlebar, { props, global: { plugins: [ElementPlus] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const mouseDown = (el, init) => el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1, ...init }))

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  delete window.__ORVANE_INTERNALS__
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('CustomTitlebar title', () => {
  it.each([
    [{}, 'Orvane - 桌面端UI生成工具'],
    [{ projectName: '演示' }, 'Orvane - 桌面端UI生成工具 - 演示'],
    [{ title: '组件管理' }, '组件管理']
  ])('%o reads %s', async (props, text) => {
    const wrapper = await mountBar(props)
    expect(wrapper.find('.titlebar-title').text()).toBe(text)
    expect(wrapper.find('.back-button').exists()).toBe(false)
    wrapper.unmount()
  })

  it('shows the back button on request and emits back', async () => {
    const wrapper = await mountBar({ showBackButton: true })
    await wrapper.find('.back-button').trigger('click')
    expect(wrapper.emitted('back')).toHaveLength(1)
    wrapper.unmount()
  })
})

describe('CustomTitlebar window operations', () => {
  it.each([
    ['.minimize-button', 'plugin:window|minimize'],
    ['.maximize-button', 'plugin:window|toggle_maximize'],
    ['.close-button', 'plugin:window|close']
  ])('%s calls %s on the window "main"', async (selector, command) => {
    fakeHost()
    const wrapper = await mountBar()
    await wrapper.find(selector).trigger('click')
    await flushPromises()
    expect(window.__ORVANE_INTERNALS__.invoke).toHaveBeenCalledWith(command, { label: 'main' })
    wrapper.unmount()
  })

  it('reads the maximised state at mount and after each resize, and flips it on toggle', async () => {
    const host = fakeHost({ maximized: true })
    const wrapper = await mountBar()
    expect(host.calls.slice(0, 2)).toEqual(['plugin:window|is_maximized', 'plugin:event|listen'])
    expect(wrapper.findComponent({ name: 'CopyDocument' }).exists()).toBe(true)
    host.maximized = false
    host.resize()
    await flushPromises()
    expect(wrapper.findComponent({ name: 'FullScreen' }).exists()).toBe(true)
    await wrapper.find('.maximize-button').trigger('click')
    await flushPromises()
    expect(wrapper.findComponent({ name: 'CopyDocument' }).exists()).toBe(true)
    wrapper.unmount()
  })

  it('keeps the state when a toggle fails and logs it', async () => {
    fakeHost({ failing: ['plugin:window|toggle_maximize'] })
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const wrapper = await mountBar()
    await wrapper.find('.maximize-button').trigger('click')
    await flushPromises()
    expect(wrapper.findComponent({ name: 'FullScreen' }).exists()).toBe(true)
    expect(error).toHaveBeenCalledWith('切换最大化状态失败:', expect.any(Error))
    wrapper.unmount()
  })

  it.each([
    ['a press on the title', '.titlebar-title', {}, 'plugin:window|start_dragging'],
    ['a double click on the title', '.titlebar-title', { detail: 2 }, 'plugin:window|toggle_maximize'],
    ['a press with the other button', '.titlebar-title', { button: 2 }, null],
    ['a press on the back button', '.back-button', {}, null]
  ])('%s calls %s', async (_, selector, init, command) => {
    const host = fakeHost()
    const wrapper = await mountBar({ showBackButton: true })
    host.calls.length = 0
    mouseDown(wrapper.find(selector).element, init)
    await flushPromises()
    expect(host.calls).toEqual(command ? [command] : [])
    wrapper.unmount()
  })

  it('only logs in a plain browser', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const wrapper = await mountBar()
    expect(warn).toHaveBeenCalledTimes(1)
    for (const selector of ['.minimize-button', '.maximize-button', '.close-button']) {
      await wrapper.find(selector).trigger('click')
    }
    mouseDown(wrapper.find('.titlebar-title').element)
    await flushPromises()
    expect(warn).toHaveBeenCalledTimes(5)
    expect(wrapper.findComponent({ name: 'FullScreen' }).exists()).toBe(true)
    wrapper.unmount()
  })

  it('sends the document event for the welcome dialog from its help button', async () => {
    const seen = vi.fn()
    document.addEventListener('show-welcome-dialog', seen)
    const wrapper = await mountBar()
    await wrapper.find('.help-button').trigger('click')
    expect(seen).toHaveBeenCalledTimes(1)
    document.removeEventListener('show-welcome-dialog', seen)
    wrapper.unmount()
  })
})

describe('CustomTitlebar while a modal is shown', () => {
  // What each press is seen to do; the slot's button stands for the account area.
  async function barWithModal() {
    const host = fakeHost()
    const slotClicks = vi.fn()
    const wrapper = mount(CustomTitlebar, {
      props: { showBackButton: true },
      slots: { 'user-info': () => h('button', { class: 'slot-button', onClick: slotClicks }) },
      global: { plugins: [ElementPlus] },
      attachTo: document.body
    })
    await flushPromises()
    const mask = document.createElement('div')
    mask.className = 'el-overlay'
    document.body.append(mask)
    const welcome = vi.fn()
    document.addEventListener('show-welcome-dialog', welcome)
    host.calls.length = 0
    const seen = () => ({
      back: wrapper.emitted('back')?.length ?? 0,
      welcome: welcome.mock.calls.length,
      slot: slotClicks.mock.calls.length,
      masks: [...document.querySelectorAll('.el-overlay')].filter((el) => el.checkVisibility()).length,
      calls: [...host.calls],
      dark: document.documentElement.classList.contains('dark')
    })
    return { wrapper, mask, seen, done: () => document.removeEventListener('show-welcome-dialog', welcome) }
  }

  const press = (el) => el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1 }))
  it.each([
    ['click', '.back-button', {}],
    ['click', '.help-button', {}],
    ['click', '.update-settings-button', {}],
    ['click', '.slot-button', {}],
    ['contextmenu', '.titlebar-update .indicator-trigger', {}],
    ['click', '.minimize-button', { calls: ['plugin:window|minimize'] }],
    ['click', '.theme-button', { dark: true }],
    ['mousedown', '.titlebar-title', { calls: ['plugin:window|start_dragging'] }]
  ])('a %s on %s changes only what it should', async (type, selector, changed) => {
    const { wrapper, seen, done } = await barWithModal()
    const before = seen()
    const target = wrapper.find(selector).element
    if (type === 'mousedown') press(target)
    else target.dispatchEvent(new MouseEvent(type, { bubbles: true }))
    await flushPromises()
    expect(seen()).toEqual({ ...before, ...changed })
    if (changed.dark) wrapper.find('.theme-button').element.click()
    done()
    wrapper.unmount()
  })

  it('dims the held controls as the pointer comes, and lets go as the mask goes', async () => {
    const { wrapper, mask, seen, done } = await barWithModal()
    wrapper.find('.titlebar-title').element.dispatchEvent(new PointerEvent('pointerover', { bubbles: true }))
    await flushPromises()
    expect(wrapper.classes()).toContain('modal-shown')
    mask.style.display = 'none'
    await vi.waitFor(() => expect(wrapper.classes()).not.toContain('modal-shown'))
    await wrapper.find('.back-button').trigger('click')
    expect(seen().back).toBe(1)
    done()
    wrapper.unmount()
  })
})
