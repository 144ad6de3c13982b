import '../export/support.js'
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { VueProjectBuilderService, BuildFailure } from '@/services/build/vueProjectBuilderService.js'
import { homeDir } from '@/services/host/hostServices.js'
import { recordingHost, removeHost, recordEvents } from './support.js'
import { leftBuildFolders } from '@/services/build/leftBuildFolders.js'

const ROOT = '/tmp/orvane-1000'
const TEMP = `${ROOT}/orvane_AbCdEfGh12`
const ZIP = `${ROOT}/demo.zip`
const CHOSEN = '/home/ada/builds'
const READY = { success: true, allowExport: true, isDebugMode: false, nodeVersion: 'v22.1.0', npmVersion: '10.0.0', message: '构建环境可用' }
const MISSING = { success: false, allowExport: false, isDebugMode: false, nodeVersion: null, npmVersion: null, message: '构建环境不可用，缺少: Node.js, npm' }

let answers
let existing
let calls
let log
let ui

function builtReply({ projectPath }) {
  return {
    success: true, projectPath, outputPath: `${projectPath}/dist`, distPath: `${projectPath}/dist`,
    buildMode: 'production', usedNodeModulesCache: true, message: '构建成功'
  }
}

function service() {
  ui = {
    message: { error: vi.fn(), warning: vi.fn(), info: vi.fn(), success: vi.fn() },
    confirm: vi.fn(() => Promise.resolve('confirm')),
    prompt: vi.fn(() => null),
    home: vi.fn(() => Promise.resolve('/home/ada')),
    exporter: { initialized: true, initialize: vi.fn(), exportVueProject: vi.fn(async () => ZIP) }
  }
  return new VueProjectBuilderService(ui)
}

const commands = () => calls.map(([cmd]) => cmd)
const argsOf = (cmd) => calls.filter(([c]) => c === cmd).map(([, args]) => args)
const steps = () => log.details.map(({ message, progress, type }) => [message, progress, type])

beforeEach(() => {
  localStorage.clear()
  existing = new Set([`${TEMP}/demo/package.json`])
  answers = {
    check_build_environment: READY,
    create_temp_dir: TEMP,
    extract_zip: null,
    check_file_exists: ({ filePath }) => existing.has(filePath),
    build_vue_project: builtReply,
    select_folder_dialog: CHOSEN,
    copy_build_result: ({ targetPath }) => ({ success: true, savedPath: targetPath, message: '构建结果已保存' }),
    cleanup_build_temp: { success: true, cleanedCount: 1, errors: [], message: '已清理 1 个临时目录' },
    cleanup_update_files: true
  }
  calls = recordingHost(answers)
  log = recordEvents('build-log')
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  log.stop()
  removeHost()
  vi.restoreAllMocks()
})

describe('a build from an exported archive', () => {
  it('unpacks, builds, copies to "<name>_dist" and cleans up, in this order', async () => {
    const builder = service()
    const progress = recordEvents('build-progress')
    const result = await builder.buildProject(ZIP, {
      projectName: 'demo', useChineseRegistry: false, buildMode: '', enableChunking: false,
      useNodeModulesCache: true, keepLogVisible: true, showDetailedProgress: true
    })
    progress.stop()

    expect(commands()).toEqual([
      'check_build_environment', 'check_build_environment', 'create_temp_dir', 'extract_zip',
      'check_file_exists', 'check_file_exists', 'check_file_exists', 'build_vue_project',
      'select_folder_dialog', 'check_file_exists', 'copy_build_result', 'cleanup_build_temp'
    ])
    expect(argsOf('extract_zip')).toEqual([{ zipPath: ZIP, extractTo: TEMP }])
    expect(argsOf('build_vue_project')).toEqual([{
      projectPath: `${TEMP}/demo`, useChineseRegistry: false, buildMode: 'production', enableChunking: false,
      useNodeModulesCache: true, keepLogVisible: true, showDetailedProgress: true
    }])
    expect(argsOf('select_folder_dialog')).toEqual([{ title: '选择保存构建结果的位置' }])
    expect(argsOf('copy_build_result')).toEqual([{ distPath: `${TEMP}/demo/dist`, targetPath: `${CHOSEN}/demo_dist` }])
    expect(argsOf('cleanup_build_temp')).toEqual([{ tempPaths: [TEMP, `${TEMP}/demo`] }])

    expect(steps()).toEqual([
      ['开始构建项目...', 0, 'info'],
      ['准备构建环境...', 10, 'info'],
      ['解压项目文件...', 20, 'info'],
      ['检查项目文件...', 30, 'info'],
      ['开始构建...', 40, 'info'],
      ['构建完成', 90, 'info'],
      ['准备保存构建结果...', 95, 'info'],
      [`构建结果已保存到: ${CHOSEN}/demo_dist`, 98, 'info'],
      ['清理临时文件...', 99, 'info'],
      ['构建流程完成', 100, 'success']
    ])
    expect(progress.details.at(-1)).toEqual({ status: '构建流程完成', progress: 100, message: '构建流程完成', source: 'VueProjectBuilderService' })
    expect(result).toMatchObject({
      success: true, finalSavedPath: `${CHOSEN}/demo_dist`, outputPath: `${CHOSEN}/demo_dist`, distPath: `${TEMP}/demo/dist`,
      canBuild: true, canExport: true, message: '构建成功'
    })
    // the saved place is reported, not the temporary output the clean-up removed;
    // the dialog tells the user, the service does not tell again
    expect(Object.values(ui.message).flatMap((toast) => toast.mock.calls)).toEqual([])
    expect(builder).toMatchObject({ isBuildingProject: false, buildProgress: 100, buildStatus: '构建流程完成' })
  })

  it('is answered while the unpacked project is still being removed, and a failed removal only warns', async () => {
    let removed
    answers.cleanup_build_temp = () => new Promise((resolve, reject) => { removed = { resolve, reject } })
    const result = await service().buildProject(ZIP, { projectName: 'demo' })
    expect(result).toMatchObject({ success: true, finalSavedPath: `${CHOSEN}/demo_dist` })
    expect(argsOf('cleanup_build_temp')).toEqual([{ tempPaths: [TEMP, `${TEMP}/demo`] }])
    expect(steps().at(-1)).toEqual(['构建流程完成', 100, 'success'])
    removed.reject(new Error('busy'))
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledWith(expect.stringContaining('清理临时文件时出错'), expect.any(Error)))
  })

  it('builds a folder in place and never cleans it', async () => {
    existing.add('/home/ada/site/package.json')
    const result = await service().buildProject('/home/ada/site', { projectName: 'site' })
    expect(commands()).not.toContain('create_temp_dir')
    expect(commands()).not.toContain('cleanup_build_temp')
    expect(argsOf('build_vue_project')[0]).toMatchObject({ projectPath: '/home/ada/site', buildMode: 'production' })
    expect(result.finalSavedPath).toBe(`${CHOSEN}/site_dist`)
  })

  it.each([
    // package.json present in, the folder used
    ['the unpacked folder itself', [''], TEMP],
    ['the project\'s own folder', ['/demo', '/project'], `${TEMP}/demo`],
    ['orvane-export', ['/orvane-export', '/vue-project'], `${TEMP}/orvane-export`],
    ['orvane-project', ['/orvane-project', '/project'], `${TEMP}/orvane-project`],
    ['vue-project', ['/vue-project', '/project'], `${TEMP}/vue-project`],
    ['project', ['/project'], `${TEMP}/project`],
    ['nothing', ['/elsewhere'], TEMP]
  ])('finds the project folder: %s', async (_, holders, folder) => {
    existing = new Set(holders.map((sub) => `${TEMP}${sub}/package.json`))
    expect(await service().findProjectFolder(TEMP, 'demo')).toBe(folder)
  })

  it('without a project name skips the own-folder candidate, and a failing search gives the unpacked folder', async () => {
    existing = new Set([`${TEMP}/undefined/package.json`, `${TEMP}/project/package.json`])
    expect(await service().findProjectFolder(TEMP, undefined)).toBe(`${TEMP}/project`)
    answers.check_file_exists = () => { throw 'no access' }
    expect(await service().findProjectFolder(TEMP, 'demo')).toBe(TEMP)
  })

  it('fails with the missing package.json when no folder holds one', async () => {
    existing.clear()
    await expect(service().buildProject(ZIP, { projectName: 'demo' })).rejects.toThrow(`项目文件不存在: ${TEMP}/package.json`)
  })
})

describe('guards, in their order, before anything is announced', () => {
  it.each([
    ['no environment', { check: MISSING }, { success: false, message: '构建环境不可用且不在调试模式，无法导出项目', canBuild: false, canExport: false }],
    ['export not allowed', { state: { isInitialized: true, canExport: false, canBuild: true } },
      { success: false, message: '当前环境不支持导出功能', canBuild: false, canExport: false }],
    ['no build environment', { state: { isInitialized: true, canExport: true, canBuild: false } },
      { success: true, message: '项目文件已成功导出，但构建环境不完整，无法执行自动构建', canBuild: false, canExport: true, skipBuild: true }],
    ['a build running', { state: { isInitialized: true, canExport: true, canBuild: true, isBuildingProject: true } },
      { success: false, message: '已有构建任务正在进行中', canBuild: true, canExport: true }],
    ['a name with a separator', { state: { isInitialized: true, canExport: true, canBuild: true }, name: '../home' },
      { success: false, message: '项目名称不能包含路径分隔符', canBuild: true, canExport: true }],
    ['a name with ".."', { state: { isInitialized: true, canExport: true, canBuild: true }, name: 'a..b' },
      { success: false, message: '项目名称不能包含".."', canBuild: true, canExport: true }]
  ])('%s', async (_, { check, state, name = 'demo' }, reply) => {
    if (check) answers.check_build_environment = check
    const builder = Object.assign(service(), state)
    expect(await builder.buildProject(ZIP, { projectName: name })).toEqual(reply)
    expect(commands()).toEqual(check ? ['check_build_environment'] : [])
    expect(log.details).toEqual([])
  })

  it('a second build while one runs is refused at once', async () => {
    let finish
    answers.build_vue_project = (args) => new Promise((resolve) => { finish = () => resolve(builtReply(args)) })
    const builder = service()
    const first = builder.buildProject(ZIP, { projectName: 'demo' })
    await vi.waitFor(() => expect(commands()).toContain('build_vue_project'))
    const announced = log.details.length
    expect(await builder.buildProject(ZIP, { projectName: 'demo' })).toMatchObject({ message: '已有构建任务正在进行中' })
    expect(log.details.length).toBe(announced)
    finish()
    await expect(first).resolves.toMatchObject({ success: true })
  })
})

describe('the environment check', () => {
  it.each([
    ['Node.js and npm found', () => READY, { canExport: true, canBuild: true, nodePath: 'node', npmPath: 'npm' }],
    ['either missing', () => MISSING, { canExport: false, canBuild: false, nodePath: null, npmPath: null }],
    ['the command failing', () => { throw '无法执行' }, { canExport: false, canBuild: false, nodePath: null, npmPath: null }]
  ])('%s', async (_, check, state) => {
    answers.check_build_environment = check
    const builder = Object.assign(service(), { canBuild: true })
    expect(await builder.initialize()).toBe(state.canExport)
    expect(builder).toMatchObject({ ...state, isInitialized: true })
  })

  it('asks once until it is cleared', async () => {
    const builder = service()
    await builder.initialize()
    expect(await builder.initialize()).toBe(true)
    builder.isInitialized = false
    await builder.initialize()
    expect(argsOf('check_build_environment')).toHaveLength(2)
  })
})

describe('a result that is not copied', () => {
  const DIST = `${TEMP}/demo/dist`

  it.each([
    ['the folder choice is cancelled', () => { answers.select_folder_dialog = null }],
    ['the replacement is refused', () => {
      existing.add(`${CHOSEN}/demo_dist`)
      ui.confirm.mockRejectedValue('cancel')
    }]
  ])('%s: the temporary folder is removed and the reply says the result was not saved', async (_, arrange) => {
    const builder = service()
    arrange()
    const result = await builder.buildProject(ZIP, { projectName: 'demo' })
    expect(result).toMatchObject({ success: true, saveCancelled: true, outputPath: null })
    expect(result).not.toHaveProperty('finalSavedPath')
    expect(steps()).toContainEqual(['用户取消了保存操作', 95, 'info'])
    expect(argsOf('cleanup_build_temp')).toEqual([{ tempPaths: [TEMP, `${TEMP}/demo`] }])
    expect(steps().at(-1)).toEqual(['构建流程完成', 100, 'success'])
    expect(leftBuildFolders()).toEqual([])
  })

  it.each([
    ['the copy fails', () => { answers.copy_build_result = () => { throw '复制构建结果失败: No space left on device (os error 28)' } },
      '复制构建结果失败: No space left on device (os error 28)'],
    ['the copy reports no success', () => { answers.copy_build_result = { success: false, message: '磁盘已满' } }, '磁盘已满']
  ])('%s: the result stays where the reply says until the next build', async (_, arrange, reason) => {
    const builder = service()
    arrange()
    const result = await builder.buildProject(ZIP, { projectName: 'demo' })
    expect(result).toMatchObject({ success: true, saveError: reason, keptAt: DIST, outputPath: DIST })
    expect(result).not.toHaveProperty('finalSavedPath')
    expect(steps()).toContainEqual([`保存构建结果时出错: ${reason}`, 95, 'error'])
    expect(commands()).not.toContain('cleanup_build_temp')
    expect(leftBuildFolders()).toEqual([TEMP])
    expect(Object.values(ui.message).flatMap((toast) => toast.mock.calls)).toEqual([])
  })

  it('an existing target is replaced once the user agrees', async () => {
    existing.add(`${CHOSEN}/demo_dist`)
    const result = await service().buildProject(ZIP, { projectName: 'demo' })
    expect(ui.confirm).toHaveBeenCalledWith(expect.stringContaining(`${CHOSEN}/demo_dist`), '替换确认', expect.objectContaining({ type: 'warning' }))
    expect(argsOf('copy_build_result')).toHaveLength(1)
    expect(result.finalSavedPath).toBe(`${CHOSEN}/demo_dist`)
  })

  it('without the folder dialog a prompt proposes the home folder', async () => {
    answers.select_folder_dialog = () => { throw 'dialog unavailable' }
    answers['plugin:path|resolve_directory'] = ({ directory }) => (directory === 21 ? '/home/ada' : null)
    const builder = Object.assign(service(), { home: homeDir })
    ui.prompt.mockReturnValue('/home/ada')
    const result = await builder.buildProject(ZIP, { projectName: 'demo' })
    expect(ui.prompt).toHaveBeenCalledWith('文件夹选择对话框不可用，请输入保存构建结果的文件夹路径（项目名：demo）:', '/home/ada')
    expect(result.finalSavedPath).toBe('/home/ada/demo_dist')
  })
})

describe('a failed build', () => {
  beforeEach(() => {
    answers.build_vue_project = () => { throw 'npm run build 失败' }
  })

  it('is announced and thrown on, and its temporary folder stays until the next build', async () => {
    const builder = service()
    const failure = await builder.buildProject(ZIP, { projectName: 'demo' }).catch((error) => error)
    expect(failure).toBeInstanceOf(BuildFailure)
    expect(failure).toMatchObject({ message: 'npm run build 失败', keptFolder: TEMP, cause: 'npm run build 失败' })
    expect(steps().at(-1)).toEqual(['构建失败: npm run build 失败', 100, 'error'])
    expect(commands()).not.toContain('cleanup_build_temp')
    expect(builder.isBuildingProject).toBe(false)
    expect(leftBuildFolders()).toEqual([TEMP])

    answers.build_vue_project = builtReply
    await builder.buildProject(ZIP, { projectName: 'demo' })
    expect(argsOf('cleanup_build_temp')).toEqual([{ tempPaths: [TEMP] }, { tempPaths: [TEMP, `${TEMP}/demo`] }])
    expect(leftBuildFolders()).toEqual([])
  })

  it('a folder left before a restart is removed by the first build after it', async () => {
    await expect(service().buildProject(ZIP, { projectName: 'demo' })).rejects.toThrow('npm run build 失败')
    answers.build_vue_project = builtReply
    // a new service, as the page has after the program started again
    await service().buildProject(ZIP, { projectName: 'demo' })
    expect(argsOf('cleanup_build_temp')).toEqual([{ tempPaths: [TEMP] }, { tempPaths: [TEMP, `${TEMP}/demo`] }])
    expect(leftBuildFolders()).toEqual([])
  })

  it('leaves a folder another program window has just kept, and takes one it left a day ago', async () => {
    const hourAgo = { folder: '/tmp/orvane-0/other-window-build', window: 'another window', at: Date.now() - 3600e3 }
    const dayAgo = { folder: '/tmp/orvane-0/old-build', window: 'another window', at: Date.now() - 25 * 3600e3 }
    localStorage.setItem('orvane-build-left-folders', JSON.stringify([hourAgo, dayAgo, '/tmp/orvane-0/older-form']))
    answers.build_vue_project = builtReply
    await service().buildProject(ZIP, { projectName: 'demo' })
    expect(argsOf('cleanup_build_temp')[0]).toEqual({ tempPaths: [dayAgo.folder, '/tmp/orvane-0/older-form'] })
    expect(leftBuildFolders()).toEqual([hourAgo.folder])
  })

  it.each([
    ['a reply without success', { success: false, message: '构建失败：未找到dist目录' }, '构建失败：未找到dist目录'],
    ['a reply without a message', { success: false }, '构建失败']
  ])('%s is a failure', async (_, reply, reason) => {
    answers.build_vue_project = reply
    await expect(service().buildProject(ZIP, { projectName: 'demo' })).rejects.toThrow(reason)
  })

  it('is an export that succeeded with the build error, and names the archive and the folder it leaves', async () => {
    const reply = await service().exportAndBuildProject([], { projectName: 'demo' })
    expect(reply).toEqual({
      success: true, message: '项目导出成功，但构建失败', exportPath: ZIP, buildError: 'npm run build 失败', keptFolder: TEMP,
      canBuild: true, canExport: true
    })
    expect(commands()).not.toContain('cleanup_update_files')
    expect(commands()).not.toContain('cleanup_build_temp')
  })
})

describe('export and build', () => {
  it('exports to the temporary folder and reports where the result was saved', async () => {
    const builder = service()
    const reply = await builder.exportAndBuildProject(['canvas'], { projectName: 'demo', title: 't', saveFile: true, useChineseRegistry: true })
    expect(ui.exporter.exportVueProject).toHaveBeenCalledWith(['canvas'], {
      projectName: 'demo', title: 't', saveFile: false, outputPath: true, useChineseRegistry: true
    })
    expect(reply).toEqual({
      success: true, message: '项目导出并构建成功', exportPath: ZIP, outputPath: `${CHOSEN}/demo_dist`, finalSavedPath: `${CHOSEN}/demo_dist`,
      canBuild: true, canExport: true
    })
    expect(commands()).not.toContain('cleanup_update_files')
  })

  it('skips the build on request', async () => {
    expect(await service().exportAndBuildProject([], { projectName: 'demo', skipBuild: true })).toEqual({
      success: true, message: '项目导出成功，构建步骤被跳过', exportPath: ZIP, canBuild: true, canExport: true, skipBuild: true
    })
    expect(commands()).not.toContain('build_vue_project')
  })

  it('without a build environment exports only', async () => {
    const builder = Object.assign(service(), { isInitialized: true, canExport: true, canBuild: false })
    expect(await builder.exportAndBuildProject([], { projectName: 'demo' })).toEqual({
      success: true, message: '项目导出成功，但构建环境不完整，无法执行自动构建', exportPath: ZIP, canBuild: false, canExport: true, skipBuild: true
    })
  })

  it.each([
    ['no environment', () => { answers.check_build_environment = MISSING }, '当前环境不支持导出功能', true],
    ['no export service', (s) => { s.exporter = null }, '无法加载导出服务', true],
    // the export has told its own failure
    ['an export without a result', () => { ui.exporter.exportVueProject.mockResolvedValue(null) }, '导出项目失败，没有返回结果', false]
  ])('%s fails, told once', async (_, arrange, message, toast) => {
    const builder = service()
    arrange(builder)
    const reply = await builder.exportAndBuildProject([], { projectName: 'demo' })
    expect(reply).toMatchObject({ success: false, message })
    expect(ui.message.error.mock.calls).toEqual(toast ? [[`导出项目失败: ${message}`]] : [])
    expect(commands()).not.toContain('build_vue_project')
  })

  it('initializes the export service when it is not', async () => {
    const builder = service()
    ui.exporter.initialized = false
    await builder.exportAndBuildProject([], { projectName: 'demo', skipBuild: true })
    expect(ui.exporter.initialize).toHaveBeenCalledTimes(1)
  })
})
