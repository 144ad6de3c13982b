import { describe, it, expect, afterEach, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import UpdateDialog from '@/components/update/UpdateDialog/UpdateDialog.vue'
import { autoUpdateService } from '@/services/update/AutoUpdateService.js'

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
})
