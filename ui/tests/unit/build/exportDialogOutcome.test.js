// The export dialog with the real build service over a host that answers
// from a table: what the user is told after each outcome of a build, what is
// left on disk, and that the dialog closes once nothing runs.
// @vitest-environment jsdom
import '../export/support.js'
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { createPinia, setActivePinia } from 'pinia'
import { useDesignStore } from '@/stores/designStore.js'
import { recordingHost, tearDownDialog } from './support.js'

vi.setConfig({ testTimeout: 60000 })

const ROOT = '/tmp/orvane-1000'
const TEMP = `${ROOT}/orvane_AbCdEfGh12`
const ZIP = `${ROOT}/demo.zip`
const DIST = `${TEMP}/demo/dist`
const CHOSEN = '/home/ada/builds'

const exporter = vi.hoisted(() => ({ initialized: true, initialize: vi.fn(), exportVueProject: vi.fn() }))
vi.mock('@/services/export/vueProjectExportService.js', () => ({ vueProjectExportService: exporter }))

import VueProjectExportDialog from '@/components/export/VueProjectExportDialog/VueProjectExportDialog.vue'
import { vueProjectBuilderService } from '@/services/build/vueProjectBuilderService.js'

let wrapper
let answers
let calls

const dialog = () => document.querySelector('.vue-project-export-dialog')
const buttonOf = (text) => [...dialog().querySelectorAll('button')].find((b) => b.textContent.trim() === text)
const click = async (element) => { element.click(); await flushPromises() }
const lineTexts = () => [...dialog().querySelectorAll('.build-log-line')].map((line) => line.textContent)
const argsOf = (cmd) => calls.filter(([c]) => c === cmd).map(([, args]) => args)
// Every toast and notification the user saw, as [kind, text].
const told = () => [
  ...['success', 'warning', 'error', 'info'].flatMap((kind) => ElMessage[kind].mock.calls.map(([text]) => [kind, text])),
  ...[...document.querySelectorAll('.el-notification')].map((box) => ['notification', box.textContent.trim()])
]

beforeEach(() => {
  setActivePinia(createPinia())
  useDesignStore().canvasList = [{ id: 'canvas-1', name: '窗口1', fileName: 'home', components: [], canvasSize: { width: 600, height: 400 } }]
  answers = {
    'plugin:event|listen': 1,
    'plugin:event|unlisten': null,
    check_build_environment: { success: true, nodeVersion: 'v22.1.0', npmVersion: '10.0.0', message: '构建环境可用' },
    create_temp_dir: TEMP,
    extract_zip: null,
    check_file_exists: ({ filePath }) => filePath === `${TEMP}/demo/package.json`,
    build_vue_project: ({ projectPath }) => ({
      success: true, projectPath, outputPath: `${projectPath}/dist`, distPath: `${projectPath}/dist`,
      buildMode: 'production', usedNodeModulesCache: true, message: '构建成功'
    }),
    select_folder_dialog: CHOSEN,
    copy_build_result: ({ targetPath }) => ({ success: true, savedPath: targetPath, message: '构建结果已保存' }),
    cleanup_build_temp: { success: true, cleanedCount: 1, errors: [], message: '已清理 1 个临时目录' }
  }
  calls = recordingHost(answers)
  localStorage.clear()
  Object.assign(vueProjectBuilderService, { isInitialized: false, isBuildingProject: false })
  exporter.exportVueProject.mockReset()
  exporter.exportVueProject.mockResolvedValue(ZIP)
  for (const kind of ['success', 'warning', 'error', 'info']) vi.spyOn(ElMessage, kind).mockImplementation(() => {})
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

afterEach(() => {
  tearDownDialog(wrapper)
  wrapper = null
})

async function build() {
  wrapper = mount(VueProjectExportDialog, { global: { plugins: [ElementPlus], stubs: { transition: false } }, attachTo: document.body })
  await vi.waitFor(() => expect(dialog().querySelector('.build-after-export')).toBeTruthy())
  await click(dialog().querySelector('.build-after-export'))
  const input = dialog().querySelector('input[placeholder="请输入项目名称"]')
  input.value = 'demo'
  input.dispatchEvent(new Event('input'))
  await click(buttonOf('确认导出'))
  await vi.waitFor(() => expect(buttonOf('关闭')).toBeTruthy())
}

describe('after a build the user is told once what happened, and every folder left is named', () => {
  it.each([
    ['a saved result', () => {}, {
      toast: ['success', '项目导出并构建成功！'],
      lines: [`构建成功: ${CHOSEN}/demo_dist`],
      cleaned: [[TEMP, `${TEMP}/demo`]],
      bar: 'is-success'
    }],
    ['a cancelled folder choice', () => { answers.select_folder_dialog = null }, {
      toast: ['warning', '构建成功，构建结果未保存: 用户取消了保存操作'],
      lines: ['构建成功，构建结果未保存: 用户取消了保存操作'],
      cleaned: [[TEMP, `${TEMP}/demo`]],
      bar: 'is-warning'
    }],
    ['a copy the native side refuses', () => {
      answers.copy_build_result = () => { throw '复制构建结果失败: 路径所在的文件夹不存在: /home/ada/gone/demo_dist' }
    }, {
      toast: ['error', `保存构建结果失败: 复制构建结果失败: 路径所在的文件夹不存在: /home/ada/gone/demo_dist，构建结果保留在: ${DIST}`],
      lines: ['构建成功，但保存构建结果失败: 复制构建结果失败: 路径所在的文件夹不存在: /home/ada/gone/demo_dist', `构建结果保留在: ${DIST}`],
      cleaned: [],
      bar: 'is-warning'
    }],
    ['a failed build', () => { answers.build_vue_project = () => { throw 'npm run build 失败' } }, {
      toast: ['error', '构建失败: 项目导出成功，但构建失败: npm run build 失败'],
      lines: ['构建失败: 项目导出成功，但构建失败: npm run build 失败', `导出的项目保留在: ${ZIP}`, `构建临时目录保留在: ${TEMP}`],
      cleaned: [],
      bar: 'is-exception'
    }]
  ])('%s', async (_, arrange, { toast, lines, cleaned, bar }) => {
    arrange()
    await build()
    expect(told()).toEqual([toast])
    expect(lineTexts().slice(-lines.length)).toEqual(lines)
    expect(argsOf('cleanup_build_temp').map(({ tempPaths }) => tempPaths)).toEqual(cleaned)
    // nothing the reply names is removed: not the archive, nor a kept folder
    expect(calls.map(([cmd]) => cmd)).not.toContain('cleanup_update_files')
    expect(dialog().querySelector('.build-progress .el-progress').classList.contains(bar)).toBe(true)

    await click(dialog().querySelector('.el-dialog__headerbtn'))
    await vi.waitFor(() => expect(wrapper.emitted('close')).toHaveLength(1))
    expect(told()).toEqual([toast])
  })

  it('the folder a failed copy left is removed when the next build starts', async () => {
    answers.copy_build_result = () => { throw '复制构建结果失败: No space left on device (os error 28)' }
    await build()
    wrapper.unmount()
    answers.copy_build_result = ({ targetPath }) => ({ success: true, savedPath: targetPath, message: '构建结果已保存' })
    await build()
    const order = calls
      .filter(([cmd]) => cmd === 'build_vue_project' || cmd === 'cleanup_build_temp')
      .map(([cmd, args]) => (cmd === 'build_vue_project' ? 'build' : args.tempPaths.join(' ')))
    expect(order).toEqual(['build', TEMP, 'build', `${TEMP} ${TEMP}/demo`])
  })
})
