import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { ElMessage } from 'element-plus'
import {
  ExternalDevService, CHANGED_EVENT, LOADED_EVENT, POLL_INTERVAL
} from '@/services/custom/ExternalDevService.js'
import { EXTERNAL_COMPONENT_TEMPLATE } from '@/config/externalComponentTemplate.js'
import { parseComponentConfig } from '@/utils/componentConfigText.js'
import { DATA_FOLDER, HOME_FOLDER, binary, fakeDisk } from './fakeDisk.js'

vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() } }))

const DEV = '/home/ana/components'
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0xff]

function serviceWith(devDirectory = DEV) {
  const service = new ExternalDevService()
  if (devDirectory !== null) service.updateConfig({ devDirectory })
  return service
}

function heard(name) {
  const details = []
  const listener = (event) => details.push(event.detail)
  document.addEventListener(name, listener)
  afterEach(() => document.removeEventListener(name, listener))
  return details
}

beforeEach(() => {
  localStorage.clear()
  vi.clearAllMocks()
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  delete window.__ORVANE_INTERNALS__
})

describe('parseComponentConfig', () => {
  const withAddress = `export default {
    // 名称
    text: 'A', /* 类型 */ type: '1-1',
    preview_image: 'https://example.com/a.png'
  }`
  it.each([
    ['a default export (comments removed)', "/* c */\nexport default {\n  text: 'A', // 名称\n  type: '1-1'\n};", { text: 'A', type: '1-1' }],
    ['a bare object literal', "{ text: 'A', props: { n: 1 } }", { text: 'A', props: { n: 1 } }],
    ['a web address in a string (module form)', withAddress, { text: 'A', type: '1-1', preview_image: 'https://example.com/a.png' }],
    ['module.exports instead of an export', "module.exports = { text: 'M', tags: ['x'] }", { text: 'M', tags: ['x'] }],
    ['an empty text', '', {}],
    ['broken syntax with a quoted text (patterns)', "export default { text: 'B', type: \"2-1\", oops( }",
      { component: 'ov-unknown-component', type: '2-1', text: 'B', description: '', icon: 'el-icon-component', props: {} }],
    ['nothing readable at all', 'export default {{{',
      { component: 'ov-unknown-component', type: '1-1', text: '解析失败的组件', description: '配置文件解析失败', icon: 'el-icon-warning', props: {} }]
  ])('reads %s', (_what, text, expected) => {
    expect(parseComponentConfig(text)).toEqual(expected)
  })

  it('reads the template it writes, web address and all', () => {
    const config = parseComponentConfig(EXTERNAL_COMPONENT_TEMPLATE.files['config.js'])
    expect(config).toMatchObject({ component: 'ov-customcomponent', style: 'customcomponentstyle', icon: './icon.svg', defaultSize: { width: 200, height: 80 } })
    expect(config.preview_image).toMatch(/^https:\/\/.+\/ov-customcomponent\.png$/)
    expect(config.unique_id).toMatch(/^[0-9a-f]{32}$/)
  })
})

describe('settings and scanning', () => {
  it('keeps only component folders, in the order listed', async () => {
    fakeDisk({ folders: [`${DEV}/ov-button`, `${DEV}/ov-chart.bak`, `${DEV}/my-comp`], files: { [`${DEV}/readme.md`]: '#' } })
    expect(await serviceWith().scanComponents()).toEqual(['ov-button'])
  })

  it('stores the default folder on the first scan and finds it under the user data folder', async () => {
    const disk = fakeDisk({ folders: [`${DATA_FOLDER}/external-components/ov-a`] })
    const service = serviceWith(null)
    expect(await service.scanComponents()).toEqual(['ov-a'])
    expect(JSON.parse(localStorage.getItem('orvane_dev_config')).devDirectory).toBe('./external-components')
    expect(disk.commandsCalled('read_directory')).toEqual([{ dirPath: `${DATA_FOLDER}/external-components` }])
    expect(await new ExternalDevService().resolvePath('plugins/x/')).toBe(`${DATA_FOLDER}/plugins/x`)
    expect(await service.resolvePath('/abs/dev/')).toBe('/abs/dev')
    expect(await service.resolvePath('/')).toBe('/')
    expect(await service.resolvePath('~/组件')).toBe(`${HOME_FOLDER}/组件`)
  })

  it('merges stored settings over the defaults and fails on stored text that is not JSON', () => {
    localStorage.setItem('orvane_dev_config', JSON.stringify({ fileWatchEnabled: true }))
    expect(new ExternalDevService().getConfig()).toEqual({ devDirectory: '', fileWatchEnabled: true, wsPort: 3001 })
    localStorage.setItem('orvane_dev_config', '{oops')
    expect(() => new ExternalDevService().getConfig()).toThrow()
  })

  it('scans to an empty list when the folder cannot be read', async () => {
    fakeDisk({ files: { [DEV]: 'a file' } })
    expect(await serviceWith().scanComponents()).toEqual([])
  })

  it('validates a folder only when it exists and can be listed', async () => {
    fakeDisk({ folders: [DEV], files: { '/f': 'x' } })
    const service = serviceWith()
    expect(await service.validateDevDirectory(DEV)).toEqual({ valid: true, message: '目录验证通过' })
    expect(await service.validateDevDirectory('/missing')).toEqual({ valid: false, message: '目录验证失败: 目录不存在: /missing' })
    expect((await service.validateDevDirectory('/f')).message).toMatch(/^目录验证失败: 读取目录失败: /)
  })
})

describe('loading a component folder', () => {
  it('reads the four files into a record and announces it', async () => {
    const loaded = heard(LOADED_EVENT)
    fakeDisk({
      files: {
        [`${DEV}/ov-x/config.js`]: "export default { text: '按钮X', type: '2-2', icon: '<svg>inline</svg>' }",
        [`${DEV}/ov-x/index.vue`]: '<template><b/></template>',
        [`${DEV}/ov-x/readme.md`]: '# X'
      }
    })
    const record = await serviceWith().loadExternalComponent('ov-x')
    expect(record).toEqual({
      id: 'ov-x', name: '按钮X', type: '2-2', category: 'external',
      config: { text: '按钮X', type: '2-2', icon: '<svg>inline</svg>' },
      indexVue: '<template><b/></template>', editorVue: '', readmeMd: '# X', iconData: '<svg>inline</svg>', isExternal: true
    })
    expect(loaded).toEqual([record])
  })

  it('loads a folder without files under its own name, and refuses names that are not component folders', async () => {
    fakeDisk({ folders: [`${DEV}/ov-empty`] })
    const service = serviceWith()
    expect(await service.loadExternalComponent('ov-empty')).toMatchObject({ id: 'ov-empty', name: 'ov-empty', type: 'ov-empty', config: {}, iconData: null })
    await expect(service.loadExternalComponent('ov-../../etc')).rejects.toThrow('不是组件文件夹')
  })
})

describe('files that really lie outside their component folder', () => {
  it('are refused unread, told to the user once each, and read again once they are plain files', async () => {
    const folder = `${DEV}/ov-leak`
    const files = {
      [`${folder}/config.js`]: "export default { text: 'L' }",
      [`${folder}/index.vue`]: 'PRIVATE KEY',
      [`${folder}/icon.svg`]: '<svg>private</svg>',
      [`${folder}/logo.png`]: binary(PNG)
    }
    const outside = [`${folder}/index.vue`, `${folder}/icon.svg`]
    const disk = fakeDisk({ files, outside })
    const service = serviceWith()
    const first = await service.loadExternalComponent('ov-leak')
    expect(first).toMatchObject({ name: 'L', indexVue: '', iconData: `data:image/png;base64,${btoa(String.fromCharCode(...PNG))}` })
    await service.loadExternalComponent('ov-leak')
    expect(ElMessage.error.mock.calls.map(([text]) => text)).toEqual([
      `组件文件 ${folder}/index.vue 的实际位置不在组件目录内，已拒绝读取`,
      `组件文件 ${folder}/icon.svg 的实际位置不在组件目录内，已拒绝读取`
    ])
    const reads = disk.calls.filter(([cmd]) => cmd.startsWith('read_') && cmd !== 'read_directory').map(([, args]) => args)
    expect(reads.every((args) => args.withinFolder === folder)).toBe(true)

    outside.splice(0)
    expect(await service.loadExternalComponent('ov-leak')).toMatchObject({ indexVue: 'PRIVATE KEY', iconData: '<svg>private</svg>' })
    expect(service.refusedFiles.size).toBe(0)
  })
})

describe('readIconFile', () => {
  const folder = `${DEV}/ov-i`
  const read = (disk) => disk.calls.filter(([cmd]) => cmd.startsWith('read_')).map(([, args]) => args.filePath)

  it.each([
    ['a data URL', 'data:image/png;base64,AAAA'],
    ['an icon name', 'Edit'],
    ['a web address', 'https://example.com/i.png']
  ])('returns %s unchanged', async (_what, icon) => {
    const disk = fakeDisk()
    expect(await serviceWith().readIconFile(folder, { icon })).toBe(icon)
    expect(read(disk)).toEqual([])
  })

  it('reads a configured SVG as text and a PNG as its bytes', async () => {
    fakeDisk({ files: { [`${folder}/img/i.svg`]: '<svg>i</svg>', [`${folder}/img/p.PNG`]: binary(PNG) } })
    const service = serviceWith()
    expect(await service.readIconFile(folder, { icon: './img/i.svg' })).toBe('<svg>i</svg>')
    expect(await service.readIconFile(folder, { icon: './img/p.PNG' })).toBe(`data:image/png;base64,${btoa(String.fromCharCode(...PNG))}`)
  })

  it('finds logo.png among the usual names when nothing is configured', async () => {
    fakeDisk({ files: { [`${folder}/logo.png`]: binary(PNG) } })
    expect(await serviceWith().readIconFile(folder, {})).toBe(`data:image/png;base64,${btoa(String.fromCharCode(...PNG))}`)
  })

  it.each([
    ['a path into the development folder', '../shared/i.svg'],
    ['a path that climbs out', './img/../../../etc/i.png'],
    ['a file that is no picture', './secret.txt'],
    ['a file without extension', './icon']
  ])('refuses %s and falls back to the usual names', async (_what, icon) => {
    const disk = fakeDisk({
      files: { [`${DEV}/shared/i.svg`]: '<svg>out</svg>', '/etc/i.png': binary(PNG), [`${folder}/secret.txt`]: 'key', [`${folder}/icon`]: 'x', [`${folder}/icon.svg`]: '<svg>own</svg>' }
    })
    expect(await serviceWith().readIconFile(folder, { icon })).toBe('<svg>own</svg>')
    expect(read(disk)).toEqual([`${folder}/icon.svg`])
  })

  it('answers null when no candidate has content', async () => {
    fakeDisk({ files: { [`${folder}/icon.svg`]: '  ', [`${folder}/icon.png`]: binary([]) } })
    expect(await serviceWith().readIconFile(folder, { icon: './none.svg' })).toBeNull()
  })
})

describe('createComponent', () => {
  const template = EXTERNAL_COMPONENT_TEMPLATE
  const idOf = (text) => /unique_id:\s*'([0-9a-f]+)'/.exec(text)[1]

  it('fails without a development folder', async () => {
    fakeDisk()
    await expect(serviceWith(null).createComponent('ov-sample-component', template)).rejects.toThrow('未设置组件开发目录')
  })

  it('writes every template file with a fresh identifier each time', async () => {
    const disk = fakeDisk()
    const service = serviceWith()
    const first = await service.createComponent('ov-a', template)
    expect(first).toEqual({ folder: `${DEV}/ov-a`, written: ['index.vue', 'editor.vue', 'config.js', 'readme.md', 'icon.svg'], failed: [] })
    await service.createComponent('ov-b', template)
    const ids = ['ov-a', 'ov-b'].map((name) => idOf(disk.files.get(`${DEV}/${name}/config.js`)))
    expect(new Set([...ids, idOf(template.files['config.js'])]).size).toBe(3)
    expect(disk.files.get(`${DEV}/ov-a/index.vue`)).toBe(template.files['index.vue'])
  })

  it('writes a sample that loads back whole: configuration, texts and its own icon', async () => {
    fakeDisk()
    const service = serviceWith()
    await service.createComponent('ov-sample-component', template)
    const record = await service.loadExternalComponent('ov-sample-component')
    expect(record).toMatchObject({ id: 'ov-sample-component', name: '按钮', type: '1-1', iconData: template.files['icon.svg'] })
    expect(record.config.unique_id).not.toBe(idOf(template.files['config.js']))
    expect([record.indexVue, record.editorVue, record.readmeMd]).toEqual([template.files['index.vue'], template.files['editor.vue'], template.files['readme.md']])
  })

  it('refuses an existing folder unless told to overwrite it', async () => {
    const disk = fakeDisk({ files: { [`${DEV}/ov-a/index.vue`]: 'mine' } })
    const service = serviceWith()
    expect(await service.componentExists('ov-a')).toBe(true)
    await expect(service.createComponent('ov-a', template)).rejects.toThrow('组件目录已存在')
    expect(disk.files.get(`${DEV}/ov-a/index.vue`)).toBe('mine')
    await service.createComponent('ov-a', template, { overwrite: true })
    expect(disk.files.get(`${DEV}/ov-a/index.vue`)).toBe(template.files['index.vue'])
  })

  it('reports the files that could not be written and still writes the others', async () => {
    const disk = fakeDisk()
    disk.failingWrites.add(`${DEV}/ov-a/editor.vue`)
    const result = await serviceWith().createComponent('ov-a', { files: { 'index.vue': 'i', 'editor.vue': 'e', 'readme.md': '' } })
    expect(result.written).toEqual(['index.vue'])
    expect(result.failed).toEqual([{ file: 'editor.vue', message: '写入文件失败: Permission denied (os error 13)' }])
  })
})

describe('polling', () => {
  const files = { [`${DEV}/ov-a/index.vue`]: 'v1', [`${DEV}/ov-b/index.vue`]: 'b' }

  it('starts once, skips ticks while a scan still runs, and stops', async () => {
    vi.useFakeTimers()
    const disk = fakeDisk({ files })
    const service = serviceWith()
    service.startFileWatching()
    service.startFileWatching()
    expect(ElMessage.success).toHaveBeenCalledTimes(1)
    disk.hold('read_directory')
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL * 3)
    expect(disk.commandsCalled('read_directory')).toHaveLength(1)
    disk.release('read_directory')
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL)
    expect(disk.commandsCalled('read_directory')).toHaveLength(2)
    service.stopFileWatching()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL * 3)
    expect(disk.commandsCalled('read_directory')).toHaveLength(2)
  })

  it('fails to start without a development folder', () => {
    fakeDisk()
    expect(() => serviceWith(null).startFileWatching()).toThrow('未设置组件开发目录')
  })

  it('says which component changed, and only when a file changed', async () => {
    vi.useFakeTimers()
    const changed = heard(CHANGED_EVENT)
    const disk = fakeDisk({ files })
    const service = serviceWith()
    service.startFileWatching()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL * 2)
    expect(changed).toEqual([])
    disk.files.set(`${DEV}/ov-a/index.vue`, 'v2')
    disk.files.set(`${DEV}/ov-a/icon.svg`, '<svg/>')
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL)
    expect(changed.map(({ componentId, changedFiles }) => [componentId, changedFiles])).toEqual([['ov-a', ['index.vue', 'icon']]])
    expect(changed[0].record.indexVue).toBe('v2')
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL)
    expect(changed).toHaveLength(1)
    service.stopFileWatching()
  })

  it('watches one component for its changes only', async () => {
    vi.useFakeTimers()
    const disk = fakeDisk({ files })
    const service = serviceWith()
    const onChange = vi.fn()
    const stop = service.watchComponent('ov-a', onChange)
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL * 2)
    await service.loadExternalComponent('ov-b')
    disk.files.set(`${DEV}/ov-b/index.vue`, 'b2')
    await service.loadExternalComponent('ov-b')
    expect(onChange).not.toHaveBeenCalled()
    disk.files.set(`${DEV}/ov-a/index.vue`, 'v2')
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL)
    expect(onChange).toHaveBeenCalledTimes(1)
    expect(onChange.mock.calls[0][0]).toMatchObject({ componentId: 'ov-a', changedFiles: ['index.vue'] })
    stop()
    disk.files.set(`${DEV}/ov-a/index.vue`, 'v3')
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL * 2)
    expect(onChange).toHaveBeenCalledTimes(1)
  })
})

describe('openFileManager', () => {
  it('opens the resolved folder and tells the user', async () => {
    const disk = fakeDisk()
    expect(await serviceWith().openFileManager('./external-components')).toBe(true)
    expect(disk.commandsCalled('open_directory_in_explorer')).toEqual([{ dirPath: `${DATA_FOLDER}/external-components` }])
    expect(ElMessage.success).toHaveBeenCalledWith('文件管理器已打开')
  })

  it('shows the cause when the host cannot open it', async () => {
    fakeDisk()
    window.__ORVANE_INTERNALS__.invoke = async () => { throw 'xdg-open: not found' }
    expect(await serviceWith().openFileManager('/x')).toBe(false)
    expect(ElMessage.error).toHaveBeenCalledWith('打开文件管理器失败: xdg-open: not found')
  })
})
