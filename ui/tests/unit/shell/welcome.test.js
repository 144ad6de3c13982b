import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { createRouter, createMemoryHistory } from 'vue-router'
import { shouldShowWelcomeDialog } from '@/components/shell/WelcomeDialog/welcomePreference.js'
import WelcomeDialog from '@/components/shell/WelcomeDialog/WelcomeDialog.vue'
import { indexedDBStorage } from '@/services/project/indexedDBStorage.js'
import { envManager } from '@/utils/envManager.js'
import { memoryStore } from '../support/memoryStore.js'

const env = (showWelcomeDialog) => ({ getUserExperienceConfig: () => ({ showWelcomeDialog }) })

describe('shouldShowWelcomeDialog', () => {
  beforeEach(() => localStorage.clear())

  it.each([
    // setting, stored dontShowWelcome, old local-storage value, shows
    [true, null, null, true],
    [false, null, null, false],
    [true, true, null, false],
    [true, false, null, true],
    [true, null, 'true', false],
    [true, null, 'yes', true]
  ])('setting %s, stored %s, old key %s: %s', async (setting, stored, legacy, shows) => {
    if (legacy !== null) localStorage.setItem('orvane_dontShowWelcome', legacy)
    const storage = memoryStore(stored === null ? {} : { dontShowWelcome: stored })
    expect(await shouldShowWelcomeDialog({ env: env(setting), storage })).toBe(shows)
  })

  it('moves the old choice into the store and drops the old key', async () => {
    localStorage.setItem('orvane_dontShowWelcome', 'true')
    const storage = memoryStore()
    await shouldShowWelcomeDialog({ env: env(true), storage })
    expect(storage.data.get('dontShowWelcome')).toBe(true)
    expect(localStorage.getItem('orvane_dontShowWelcome')).toBeNull()
  })

  it('shows the dialog when the store fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const storage = { getItem: () => Promise.reject(new Error('Failed to get item: dontShowWelcome')) }
    expect(await shouldShowWelcomeDialog({ env: env(true), storage })).toBe(true)
    expect(warn).toHaveBeenCalledWith('[WelcomeDialog] 检查显示设置失败:', expect.any(Error))
    warn.mockRestore()
  })
})

describe('WelcomeDialog', () => {
  async function open() {
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
    const wrapper = mount(WelcomeDialog, {
      props: { modelValue: true, 'onUpdate:modelValue': (v) => wrapper.setProps({ modelValue: v }) },
      global: { plugins: [ElementPlus, router] },
      attachTo: document.body
    })
    await flushPromises()
    return wrapper
  }
  const footerButton = (text) => [...document.querySelectorAll('.el-dialog__footer button')].find((b) => b.textContent.trim() === text)

  beforeEach(() => indexedDBStorage.removeItem('dontShowWelcome'))

  it.each([
    ['关闭', true, true],
    ['开始创作', true, true],
    ['关闭', false, false]
  ])('%s with the box ticked %s stores the choice: %s', async (text, tick, stores) => {
    const wrapper = await open()
    if (tick) {
      document.querySelector('.el-dialog__footer .el-checkbox input').click()
      await flushPromises()
    }
    footerButton(text).click()
    await flushPromises()
    expect(await indexedDBStorage.getItem('dontShowWelcome')).toBe(stores ? true : null)
    expect(wrapper.emitted('update:modelValue')?.at(-1)).toEqual([false])
    expect(Boolean(wrapper.emitted('start-creating'))).toBe(text === '开始创作')
    wrapper.unmount()
  })

  const linkTexts = () => [...document.querySelectorAll('.welcome-links button')].map((b) => b.textContent.trim())

  it.each([
    // invite link, group number, issue tracker, link buttons shown
    ['', '', '', []],
    ['https://chat.test/join', '12345', '', ['🐧 QQ交流群 12345']],
    ['https://chat.test/join', '', 'https://issues.test/new', ['🐧 QQ交流群', '🐛 问题反馈']],
    ['', '12345', 'https://issues.test/new', ['🐛 问题反馈']]
  ])('community settings %j %j %j show %j', async (chatGroupInviteUrl, chatGroupNumber, issueTrackerUrl, shown) => {
    const community = vi.spyOn(envManager, 'getCommunityConfig').mockReturnValue({ chatGroupInviteUrl, chatGroupNumber, issueTrackerUrl })
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null)
    const wrapper = await open()
    expect(linkTexts()).toEqual(shown)
    for (const button of document.querySelectorAll('.welcome-links button')) button.click()
    expect(opened.mock.calls.map(([url]) => url)).toEqual([chatGroupInviteUrl, issueTrackerUrl].filter(Boolean))
    wrapper.unmount()
    opened.mockRestore()
    community.mockRestore()
  })

  it('stays open when the choice cannot be stored', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const write = vi.spyOn(indexedDBStorage, 'setItem').mockRejectedValue(new Error('Failed to store item: dontShowWelcome'))
    const wrapper = await open()
    document.querySelector('.el-dialog__footer .el-checkbox input').click()
    await flushPromises()
    footerButton('关闭').click()
    await flushPromises()
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()
    expect(error).toHaveBeenCalledWith('[WelcomeDialog] 保存设置失败:', expect.any(Error))
    write.mockRestore()
    error.mockRestore()
    wrapper.unmount()
  })
})
