import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import ExternalDevDialog from '@/components/custom/ExternalDevDialog/ExternalDevDialog.vue'
import ExternalDevButtons from '@/views/ComponentManager/ExternalDevButtons.vue'
import { externalDevService } from '@/services/custom/ExternalDevService.js'
import { confirmAction } from '@/services/editor/confirmAction.js'
import { fakeDisk } from './fakeDisk.js'

vi.mock('@/services/editor/confirmAction.js', () => ({ confirmAction: vi.fn() }))
vi.setConfig({ testTimeout: 60000 })

const DEV = '/home/ana/components'
const SAMPLE = `${DEV}/ov-sample-component`
const toasts = {}
let wrapper

beforeEach(() => {
  confirmAction.mockReset()
  localStorage.clear()
  externalDevService.stopFileWatching()
  externalDevService.config = { devDirectory: '', fileWatchEnabled: false, wsPort: 3001 }
  externalDevService.dataFolder = null
  for (const kind of ['success', 'error', 'warning', 'info']) toasts[kind] = vi.spyOn(ElMessage, kind).mockImplementation(() => {})
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  wrapper?.unmount()
  document.body.innerHTML = ''
  externalDevService.stopFileWatching()
  vi.restoreAllMocks()
  delete window.__ORVANE_INTERNALS__
})

const texts = (spy) => spy.mock.calls.map(([arg]) => (typeof arg === 'string' ? arg : arg.message))
const button = (selector) => document.body.querySelector(`.external-dev-dialog ${selector}`)
const directoryInput = () => button('.dev-directory input')

async function click(selector) {
  button(selector).click()
  await flushPromises()
}

async function openDialog() {
  wrapper = mount(ExternalDevDialog, { props: { modelValue: true }, global: { plugins: [ElementPlus] }, attachTo: document.body })
  await flushPromises()
}

function saved(settings) {
  externalDevService.updateConfig(settings)
}

describe('ExternalDevDialog', () => {
  it('fills the form from the stored settings each time it opens', async () => {
    fakeDisk()
    saved({ devDirectory: DEV, fileWatchEnabled: true })
    await openDialog()
    expect(directoryInput().value).toBe(DEV)
    expect(button('.watch-status').textContent.trim()).toBe('已启用')
  })

  it('asks before writing over an existing sample, and writes nothing when cancelled', async () => {
    const disk = fakeDisk({ files: { [`${SAMPLE}/index.vue`]: 'my work' } })
    saved({ devDirectory: DEV })
    await openDialog()
    confirmAction.mockResolvedValueOnce(false)
    await click('.create-sample')
    expect(confirmAction).toHaveBeenCalledTimes(1)
    expect(disk.commandsCalled('write_text_file')).toEqual([])
    expect(disk.files.get(`${SAMPLE}/index.vue`)).toBe('my work')

    confirmAction.mockResolvedValueOnce(true)
    await click('.create-sample')
    expect(disk.commandsCalled('write_text_file')).toHaveLength(5)
    expect(texts(toasts.success)).toEqual(['示例组件已创建到开发目录中！'])
  })

  it('creates a new sample without asking, with a fresh identifier, then explains what to do', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] })
    const disk = fakeDisk({ folders: [DEV] })
    saved({ devDirectory: DEV })
    await openDialog()
    await click('.create-sample')
    expect(confirmAction).not.toHaveBeenCalled()
    expect(texts(toasts.info)).toEqual(['正在创建示例组件模板文件...'])
    expect(disk.files.get(`${SAMPLE}/config.js`)).not.toContain("'3f9a2c7e5b1d4e8fa06c92d4b7e1f035'")
    vi.advanceTimersByTime(1000)
    expect(texts(toasts.info)[1]).toBe('使用说明：1. 在开发目录中修改组件代码 2. 在调试画布中测试组件')
  })

  it('reports the files that could not be written instead of success', async () => {
    const disk = fakeDisk({ folders: [DEV] })
    disk.failingWrites.add(`${SAMPLE}/readme.md`)
    saved({ devDirectory: DEV })
    await openDialog()
    await click('.create-sample')
    expect(toasts.success).not.toHaveBeenCalled()
    expect(texts(toasts.error)).toEqual(['创建示例组件失败: 1 个文件未能写入: readme.md（写入文件失败: Permission denied (os error 13)）'])
  })

  // The host writes only beneath a folder picked in its folder dialog.
  it.each([
    ['writes the sample once the user picks it', DEV, true],
    ['writes nothing when the dialog is cancelled', null, false]
  ])('a typed folder is asked for in the folder dialog, starting there, and %s', async (_, answer, written) => {
    const disk = fakeDisk({ folders: [DEV], unchosen: [DEV] })
    disk.folderDialogAnswer = answer
    saved({ devDirectory: DEV })
    await openDialog()
    await click('.create-sample')
    expect(disk.commandsCalled('select_folder_dialog')).toEqual([{ title: '选择组件开发目录', startFolder: DEV }])
    expect(disk.files.has(`${SAMPLE}/index.vue`)).toBe(written)
    expect(texts(toasts.success).includes('示例组件已创建到开发目录中！')).toBe(written)
    expect(texts(toasts.error)).toEqual(written ? [] : [`创建示例组件失败: 创建组件失败: 创建目录失败: 拒绝写入未在文件夹对话框中选择的位置: ${SAMPLE}`])
    expect(externalDevService.getConfig().devDirectory).toBe(DEV)
  })

  it('uses only the saved folder for the sample, and asks for a save while the typed one differs', async () => {
    const disk = fakeDisk()
    await openDialog()
    directoryInput().value = DEV
    directoryInput().dispatchEvent(new Event('input'))
    await click('.create-sample')
    saved({ devDirectory: '/home/ana/older' })
    await click('.create-sample')
    expect(texts(toasts.warning)).toEqual(['请先保存配置', '请先保存配置'])
    expect(texts(toasts.error)).toEqual([])
    expect(disk.commandsCalled('create_directory')).toEqual([])
  })

  it('tests the typed folder, warning first when it is empty', async () => {
    fakeDisk({ folders: [DEV] })
    await openDialog()
    await click('.test-config')
    expect(texts(toasts.warning)).toEqual(['请先设置组件开发目录'])
    directoryInput().value = '/missing'
    directoryInput().dispatchEvent(new Event('input'))
    await click('.test-config')
    expect(texts(toasts.error)).toEqual(['目录验证失败: 目录不存在: /missing'])
    directoryInput().value = DEV
    directoryInput().dispatchEvent(new Event('input'))
    await click('.test-config')
    expect(texts(toasts.success)).toEqual(['配置测试通过'])
  })

  it('starts polling once on two saves with watching on, and stops it when saved off', async () => {
    fakeDisk({ folders: [DEV] })
    saved({ devDirectory: DEV, fileWatchEnabled: true })
    await openDialog()
    await click('.save-config')
    await wrapper.setProps({ modelValue: false })
    await wrapper.setProps({ modelValue: true })
    await flushPromises()
    await click('.save-config')
    expect(texts(toasts.success)).toEqual(['文件监听已启动', '配置保存成功', '配置保存成功'])
    expect(externalDevService.watching).toBe(true)
    expect(wrapper.emitted('update:modelValue').at(-1)).toEqual([false])

    button('.watch-switch').click()
    await flushPromises()
    expect(button('.watch-status').textContent.trim()).toBe('未启用')
    expect(externalDevService.watching).toBe(true)
    await click('.save-config')
    expect(externalDevService.watching).toBe(false)
    expect(JSON.parse(localStorage.getItem('orvane_dev_config')).fileWatchEnabled).toBe(false)
  })
})

describe('the manager header buttons', () => {
  async function mountButtons() {
    wrapper = mount({ components: { ExternalDevButtons }, template: '<div><ExternalDevButtons /></div>' },
      { global: { plugins: [ElementPlus] }, attachTo: document.body })
    await flushPromises()
  }

  it('opens the settings without a folder, and the folder once there is one', async () => {
    const disk = fakeDisk()
    await mountButtons()
    expect(document.body.querySelector('.external-dev-dialog')).toBeNull()
    document.body.querySelector('.dev-folder-button').click()
    await flushPromises()
    expect(texts(toasts.warning)).toEqual(['请先在外部开发设置中配置组件开发目录'])
    expect(document.body.querySelector('.external-dev-dialog')).not.toBeNull()

    saved({ devDirectory: './external-components' })
    document.body.querySelector('.dev-folder-button').click()
    await flushPromises()
    expect(disk.commandsCalled('open_directory_in_explorer')).toEqual([{ dirPath: '/home/dev/.local/share/com.orvane.app/external-components' }])
  })
})
