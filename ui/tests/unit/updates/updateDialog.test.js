import { describe, it, expect, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import UpdateDialog from '@/components/update/UpdateDialog/UpdateDialog.vue'
import AutoUpdateSettings from '@/components/update/AutoUpdateSettings/AutoUpdateSettings.vue'
import { autoUpdateService } from '@/services/update/AutoUpdateService.js'

vi.mock('@/services/editor/confirmAction.js', () => ({ confirmAction: async () => true }))

const RELEASE = { has_update: true, latest_version: { version_number: '1.3.0', version_name: '春季版', download_url: 'https://updates.test/a.zip', file_hash: 'ab'.repeat(32) } }

afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('update dialog', () => {
  it('each opening starts in the release view, or in the progress of a download that runs', async () => {
    for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
    vi.spyOn(autoUpdateService, 'startAutoCheck').mockImplementation(() => {})
    const progress = autoUpdateService.downloadProgress
    const wrapper = mount(UpdateDialog, { props: { modelValue: false, updateInfo: RELEASE }, global: { plugins: [ElementPlus] }, attachTo: document.body })
    const view = async () => {
      await flushPromises()
      return ['release-view', 'progress-view'].filter((name) => document.querySelector(`.update-dialog .${name}`))
    }
    // a download started and cancelled from the indicator while the dialog was closed
    progress.status = 'downloading'
    await nextTick()
    progress.status = 'cancelled'
    await wrapper.setProps({ modelValue: true })
    expect(await view()).toEqual(['release-view'])

    await wrapper.setProps({ modelValue: false })
    progress.status = 'downloading'
    await wrapper.setProps({ modelValue: true })
    expect(await view()).toEqual(['progress-view'])
    wrapper.unmount()
    progress.status = 'pending'
  })

  it('after a failed retry the archive verified before it is offered and installed from the failure', async () => {
    for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
    vi.spyOn(autoUpdateService, 'startAutoCheck').mockImplementation(() => {})
    const installed = vi.spyOn(autoUpdateService, 'performUpdateInstall').mockImplementation(async () => {})
    const progress = autoUpdateService.downloadProgress
    const wrapper = mount(UpdateDialog, { props: { modelValue: true, updateInfo: RELEASE }, global: { plugins: [ElementPlus] }, attachTo: document.body })
    const failureButtons = async () => {
      await flushPromises()
      return [...document.querySelectorAll('.update-dialog .el-result button')].map((b) => b.textContent.trim())
    }
    progress.status = 'downloading'
    await nextTick()
    Object.assign(progress, { status: 'error', error: '下载数据块失败: 连接已断开' })
    expect(await failureButtons()).toEqual(['重试下载', '关闭'])

    autoUpdateService.hasDownloadedUpdate.value = true
    expect(await failureButtons()).toEqual(['重试下载', '立即安装', '关闭'])
    ;[...document.querySelectorAll('.update-dialog .el-result button')].find((b) => b.textContent.trim() === '立即安装').click()
    await vi.waitFor(() => expect(installed).toHaveBeenCalledTimes(1))
    expect(wrapper.emitted('update:modelValue')).toEqual([[false]])
    wrapper.unmount()
    autoUpdateService.hasDownloadedUpdate.value = false
    Object.assign(progress, { status: 'pending', error: undefined })
  })

  it('the close icon closes the dialog for its owner too, so the next request opens it again', async () => {
    for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
    vi.spyOn(autoUpdateService, 'startAutoCheck').mockImplementation(() => {})
    const wrapper = mount(UpdateDialog, { props: { modelValue: true, updateInfo: RELEASE }, global: { plugins: [ElementPlus] }, attachTo: document.body })
    await flushPromises()
    document.querySelector('.update-dialog .el-dialog__headerbtn').click()
    await vi.waitFor(() => expect(wrapper.emitted('update:modelValue')).toEqual([[false]]))
    wrapper.unmount()
  })
})

describe('update settings', () => {
  it('a kept archive is offered for the install after a failed or cancelled download, and only then', async () => {
    for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
    vi.spyOn(autoUpdateService, 'startAutoCheck').mockImplementation(() => {})
    const installed = vi.spyOn(autoUpdateService, 'performUpdateInstall').mockImplementation(async () => {})
    const progress = autoUpdateService.downloadProgress
    const wrapper = mount(AutoUpdateSettings, { props: { modelValue: true }, global: { plugins: [ElementPlus] }, attachTo: document.body })
    const buttons = async () => {
      await flushPromises()
      return [...document.querySelectorAll('.auto-update-settings .download-progress button')].map((b) => b.textContent.trim())
    }
    for (const [status, kept, shown] of [
      ['error', false, ['重试下载']],
      ['error', true, ['重试下载', '立即安装']],
      ['cancelled', true, ['立即安装']],
      ['downloading', true, ['取消下载']],
      ['completed', true, ['立即安装']]
    ]) {
      Object.assign(progress, { status })
      autoUpdateService.hasDownloadedUpdate.value = kept
      expect(await buttons(), `${status}, kept ${kept}`).toEqual(shown)
    }
    Object.assign(progress, { status: 'cancelled' })
    await flushPromises()
    document.querySelector('.auto-update-settings .download-progress .el-button--primary').click()
    await vi.waitFor(() => expect(installed).toHaveBeenCalledTimes(1))
    wrapper.unmount()
    autoUpdateService.hasDownloadedUpdate.value = false
    Object.assign(progress, { status: 'pending' })
  })
})
