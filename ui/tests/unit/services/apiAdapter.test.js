import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import ApiAdapterDefault, * as api from '@/services/host/apiAdapter'

const { ApiAdapter } = api
let sent

// Records what reaches the wire: the bridge sends JSON, so undefined members vanish.
beforeEach(() => {
  sent = []
  window.__ORVANE_INTERNALS__ = {
    invoke: async (cmd, args) => {
      sent.push([cmd, JSON.parse(JSON.stringify(args))])
      return 'reply'
    },
    transformCallback: (fn) => {
      window.__lastCallback = fn
      return 7
    },
    unregisterCallback: () => {}
  }
})

afterEach(() => {
  delete window.__ORVANE_INTERNALS__
  delete window.__lastCallback
})

describe('ApiAdapter', () => {
  it.each([
    ['saveProjectFile', ['/a.ovproject', 'text'], 'save_project_file', { filePath: '/a.ovproject', content: 'text' }],
    ['readProjectFile', ['/a'], 'read_project_file', { filePath: '/a' }],
    ['readBinaryFile', ['/i.png'], 'read_binary_file', { filePath: '/i.png' }],
    ['readProjectDocument', ['/p.ovproject'], 'read_project_document', { filePath: '/p.ovproject' }],
    ['saveProjectDialog', ['x.ovproject', '/d'], 'save_project_dialog', { defaultName: 'x.ovproject', startFolder: '/d' }],
    ['saveFileDialog', ['x.zip', 'Zip', ['zip'], '导出', '/out'], 'save_file_dialog',
      { defaultName: 'x.zip', filterName: 'Zip', filterExtensions: ['zip'], title: '导出', startFolder: '/out' }],
    ['openProjectDialog', [], 'open_project_dialog', {}],
    ['openProjectDialog', ['/d'], 'open_project_dialog', { startFolder: '/d' }],
    ['selectFolderDialog', ['选择'], 'select_folder_dialog', { title: '选择' }],
    ['createTempDir', [], 'create_temp_dir', {}],
    ['checkFileExists', ['/a'], 'check_file_exists', { filePath: '/a' }],
    ['extractZip', ['/z.zip', '/out'], 'extract_zip', { zipPath: '/z.zip', extractTo: '/out' }],
    // bytes go as base64, from a buffer, the viewed part of an array or a blob
    ['saveBlobToTemp', [new Uint8Array([0, 0x7f, 0xff]).buffer, 'b.bin'], 'save_blob_to_temp', { blobData: 'AH//', filename: 'b.bin' }],
    ['saveBlobToFile', [new Uint8Array([9, 8, 7, 6]).subarray(1, 3), '/b'], 'save_blob_to_file', { blobData: 'CAc=', filePath: '/b' }],
    ['saveBlobToFile', [new Blob([new Uint8Array([0xfb, 0xff])], { type: 'application/zip' }), '/z'], 'save_blob_to_file', { blobData: '+/8=', filePath: '/z' }],
    ['saveBlobToTemp', [new Uint8Array(0), 'e'], 'save_blob_to_temp', { blobData: '', filename: 'e' }],
    ['createDirectory', ['/d'], 'create_directory', { dirPath: '/d' }],
    ['writeTextFile', ['/t', 'x'], 'write_text_file', { filePath: '/t', content: 'x' }],
    ['readDirectory', ['/d'], 'read_directory', { dirPath: '/d' }],
    ['openDirectoryInExplorer', ['/d'], 'open_directory_in_explorer', { dirPath: '/d' }],
    ['openDirectoryInVscode', ['/d'], 'open_directory_in_vscode', { dirPath: '/d' }],
    ['checkBuildEnvironment', [], 'check_build_environment', {}],
    ['npmInstallDependencies', ['/p', true, ['--x']], 'npm_install_dependencies', { projectPath: '/p', useChineseRegistry: true, extraArgs: ['--x'] }],
    ['buildVueProject', [{ projectPath: '/p', buildMode: 'production', stray: 1 }], 'build_vue_project', { projectPath: '/p', buildMode: 'production' }],
    ['getNpmCacheStats', [], 'get_npm_cache_stats', {}],
    ['clearNpmCache', [], 'clear_npm_cache', {}],
    ['getComponentTemplates', [['button']], 'get_component_templates', { componentTypes: ['button'] }],
    ['getAvailableComponents', [], 'get_available_components', {}],
    ['saveBuildResult', ['/dist', 'demo'], 'save_build_result', { distPath: '/dist', projectName: 'demo' }],
    ['copyBuildResult', ['/dist', '/to'], 'copy_build_result', { distPath: '/dist', targetPath: '/to' }],
    ['cleanupBuildTemp', [['/t1']], 'cleanup_build_temp', { tempPaths: ['/t1'] }],
    ['downloadUpdateFile', ['u', '/f'], 'download_update_file', { downloadUrl: 'u', targetPath: '/f', expectedHash: null }],
    ['downloadUpdateFile', ['u', '/f', 'ab'], 'download_update_file', { downloadUrl: 'u', targetPath: '/f', expectedHash: 'ab' }],
    ['extractUpdateFile', ['/z', '/o'], 'extract_update_file', { zipPath: '/z', extractTo: '/o' }],
    ['installUpdate', ['/x'], 'install_update', { extractedPath: '/x', backupPath: null, restartAfterInstall: false }],
    ['installUpdate', ['/x', '/bak', true], 'install_update', { extractedPath: '/x', backupPath: '/bak', restartAfterInstall: true }],
    ['cleanupUpdateFiles', [['/a']], 'cleanup_update_files', { tempFiles: ['/a'] }],
    ['getCurrentAppInfo', [], 'get_current_app_info', {}]
  ])('%s sends its command and arguments', async (method, args, cmd, wire) => {
    expect(await ApiAdapter[method](...args)).toBe('reply')
    expect(sent).toEqual([[cmd, wire]])
  })

  it('offers the class as default export and 16 free functions', async () => {
    expect(ApiAdapterDefault).toBe(ApiAdapter)
    const free = [
      'saveProjectFile', 'readProjectFile', 'saveProjectDialog', 'saveFileDialog', 'openProjectDialog',
      'selectFolderDialog', 'createTempDir', 'checkFileExists', 'extractZip', 'saveBlobToTemp', 'saveBlobToFile',
      'checkBuildEnvironment', 'buildVueProject', 'getComponentTemplates', 'onBuildProgress', 'getEnvironmentInfo'
    ]
    for (const name of free) expect(typeof api[name]).toBe('function')
    await api.readProjectFile('/f')
    expect(sent).toEqual([['read_project_file', { filePath: '/f' }]])
  })

  it('sends a large project file in calls of its pieces, a few at a time, never between the halves of a character', async () => {
    const piece = 1 << 19
    // the first call carries a few characters only: the others wait for its answer
    const first = 1 << 12
    // an emoji's two halves straddle where the second piece would end
    const pieces = ['a'.repeat(first + piece - 1), '😀', 'b'.repeat(piece * 7)]
    const text = pieces.join('')
    const answering = []
    let answered = 0
    window.__ORVANE_INTERNALS__.invoke = (cmd, args) => {
      sent.push([cmd, args, answered])
      return new Promise((resolve) => answering.push(() => { answered++; resolve('save-7') }))
    }
    // the page's own turns between pieces come after a frame's work: none here, however loaded the machine
    const now = vi.spyOn(performance, 'now').mockReturnValue(0)
    const saving = ApiAdapter.saveProjectFileInPieces('/p.ovproject', pieces)
    // answered in the order sent, each once the page has sent all it will before it
    for (let round = 0; round < 100 && answered < sent.length + 1; round++) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      if (answering.length > answered) answering[answered]()
    }
    await saving
    now.mockRestore()
    const calls = sent.map(([cmd, { filePath, first, last, saveId, index }, answeredBefore]) => [cmd, filePath, first, last, saveId, index, answeredBefore])
    // the first piece's answer names the save the later ones belong to; four at most wait for
    // their answers at once, and the last goes once every other is answered
    expect(calls).toEqual([
      ['save_project_file_piece', '/p.ovproject', true, false, undefined, undefined, 0],
      ...[1, 2, 3, 4, 5, 6, 7, 8].map((index) => ['save_project_file_piece', '/p.ovproject', false, false, 'save-7', index, Math.max(1, index - 3)]),
      ['save_project_file_piece', '/p.ovproject', false, true, 'save-7', 9, 9]
    ])
    expect(sent[0][1].content).toBe('a'.repeat(first))
    expect(sent[1][1].content).toBe('a'.repeat(piece - 1))
    expect(sent.map(([, { content }]) => content).join('')).toBe(text)
    sent = []
    window.__ORVANE_INTERNALS__.invoke = async (cmd, args) => sent.push([cmd, args])
    await ApiAdapter.saveProjectFileInPieces('/e.ovproject', [''])
    expect(sent).toEqual([['save_project_file_piece', { filePath: '/e.ovproject', content: '', first: true, last: true }]])
  })

  // A text the host keeps is named by the call that carries the text before it.
  it.each([
    ['among texts', ['ab', { keptText: 'k1' }, 'cd', { keptText: 'k2' }, { keptText: 'k1' }, 'e'], [['ab', 'k1'], ['cd', 'k2'], ['', 'k1'], ['e']]],
    ['first and last', [{ keptText: 'k1' }, 'x'.repeat((1 << 19) + 1), { keptText: 'k2' }], [['', 'k1'], ['x'.repeat(1 << 19)], ['x', 'k2']]]
  ])('names the texts the host keeps %s in the calls before them', async (_, pieces, calls) => {
    await ApiAdapter.saveProjectFileInPieces('/k.ovproject', pieces)
    expect(sent.map(([, { content, keptText }]) => (keptText === undefined ? [content] : [content, keptText]))).toEqual(calls)
    expect(sent.map(([, { first, last, index }]) => [first, last, index])).toEqual(calls.map((_, at) => [at === 0, at === calls.length - 1, at || undefined]))
  })

  it('hands a text to the host to keep in calls that never end between the halves of a character', async () => {
    const piece = 1 << 19
    const text = `${'a'.repeat(piece - 1)}😀${'b'.repeat(piece)}`
    expect(await ApiAdapter.keepProjectText('t1', text)).toBe(true)
    expect(sent.map(([cmd, { textId, first, content }]) => [cmd, textId, first, content.length])).toEqual([
      ['keep_project_text', 't1', true, piece - 1],
      ['keep_project_text', 't1', false, piece],
      ['keep_project_text', 't1', false, 2]
    ])
    expect(sent.map(([, { content }]) => content).join('')).toBe(text)
    sent = []
    let turns = 0
    expect(await ApiAdapter.keepProjectText('t2', text, async () => ++turns < 2)).toBe(false)
    expect(sent).toHaveLength(1)
  })

  // The text is still being written when it fails (an edit overtook it): the
  // save ends with that failure once the host has answered what was sent.
  it('ends a pieced save whose text fails half-way only once every piece sent is answered', async () => {
    const piece = 1 << 19
    let answer
    const answered = new Promise((resolve) => { answer = resolve })
    window.__ORVANE_INTERNALS__.invoke = async (cmd, args) => {
      sent.push([cmd, args])
      await answered
      return 'save-7'
    }
    async function* text() {
      yield 'c'.repeat(piece * 2 + 1)
      throw 'overtaken'
    }
    let ended = null
    const saving = ApiAdapter.saveProjectFileInPieces('/p.ovproject', text()).catch((error) => { ended = error })
    while (sent.length === 0) await new Promise((resolve) => setTimeout(resolve, 0))
    for (let turn = 0; turn < 5; turn++) await new Promise((resolve) => setTimeout(resolve, 0))
    expect(ended).toBe(null)
    answer()
    await saving
    expect(ended).toBe('overtaken')
    // the host is told the save ended early, so that its partial file goes
    expect(sent.map(([cmd, args]) => [cmd, args.first])).toEqual([['save_project_file_piece', true], ['abandon_project_file_save', undefined]])
    expect(sent[1][1]).toEqual({ filePath: '/p.ovproject', saveId: 'save-7' })
  })

  it('ends a pieced save at its first failed piece, with that failure and no last piece', async () => {
    const piece = 1 << 19
    const unhandled = []
    const onUnhandled = (reason) => unhandled.push(reason)
    process.on('unhandledRejection', onUnhandled)
    window.__ORVANE_INTERNALS__.invoke = async (cmd, args) => {
      sent.push([cmd, args])
      if (args.index === 2) throw '保存文件失败: disk full'
      if (args.index > 2) throw '保存文件失败: 此文件的另一次保存已经开始，这次保存没有写完'
      return 'save-7'
    }
    await expect(ApiAdapter.saveProjectFileInPieces('/p.ovproject', ['c'.repeat(piece * 8)])).rejects.toBe('保存文件失败: disk full')
    await new Promise((resolve) => setTimeout(resolve, 0))
    process.off('unhandledRejection', onUnhandled)
    expect(sent.some(([, { last }]) => last)).toBe(false)
    expect(sent.at(-1)).toEqual(['abandon_project_file_save', { filePath: '/p.ovproject', saveId: 'save-7' }])
    expect(unhandled).toEqual([])
  })

  // A save whose first piece failed holds nothing on the host's side; a
  // failed abandon leaves the save's own failure the one told.
  it.each([
    ['the first piece fails', (cmd) => { if (cmd === 'save_project_file_piece') throw '保存文件失败: disk full' }, ['save_project_file_piece']],
    ['the abandon fails too', (cmd, args) => {
      if (cmd === 'abandon_project_file_save') throw '保存文件失败: gone'
      if (args.last) throw '保存文件失败: disk full'
      return 'save-7'
    }, ['save_project_file_piece', 'save_project_file_piece', 'abandon_project_file_save']]
  ])('ends a pieced save early when %s with the save\'s own failure', async (_, answer, commands) => {
    window.__ORVANE_INTERNALS__.invoke = async (cmd, args) => {
      sent.push([cmd, args])
      return answer(cmd, args)
    }
    await expect(ApiAdapter.saveProjectFileInPieces('/p.ovproject', ['c'.repeat((1 << 19) + 1)])).rejects.toBe('保存文件失败: disk full')
    expect(sent.map(([cmd]) => cmd)).toEqual(commands)
  })

  it('passes the host error on unchanged', async () => {
    window.__ORVANE_INTERNALS__.invoke = async () => {
      throw 'invalid args `filePath` for command `read_project_file`: missing'
    }
    await expect(ApiAdapter.readProjectFile()).rejects.toBe('invalid args `filePath` for command `read_project_file`: missing')
  })

  it('without the host rejects every asynchronous method at once and still tells the environment', async () => {
    delete window.__ORVANE_INTERNALS__
    const asyncMethods = Object.getOwnPropertyNames(ApiAdapter).filter(
      (n) => typeof ApiAdapter[n] === 'function' && !['onBuildProgress', 'getEnvironmentInfo'].includes(n)
    )
    expect(asyncMethods).toHaveLength(39)
    const results = await Promise.allSettled(asyncMethods.map((n) => ApiAdapter[n]()))
    expect(results.every((r) => r.status === 'rejected')).toBe(true)
    expect(ApiAdapter.getEnvironmentInfo()).toEqual({ platform: expect.any(String), version: undefined })
  })

  it('reports the host version', () => {
    window.__ORVANE_INTERNALS__.version = '2.1.0'
    expect(ApiAdapter.getEnvironmentInfo().version).toBe('2.1.0')
  })

  it('hands build-progress payloads to the callback and returns at once', async () => {
    const seen = vi.fn()
    const stop = ApiAdapter.onBuildProgress(seen)
    expect(typeof stop).toBe('function')
    await Promise.resolve()
    expect(sent).toEqual([['plugin:event|listen', { event: 'build-progress', target: { kind: 'Any' }, handler: 7 }]])
    window.__lastCallback({ event: 'build-progress', payload: { step: 1 } })
    expect(seen).toHaveBeenCalledWith({ step: 1 })
  })

  it('build-progress without the host only logs', async () => {
    delete window.__ORVANE_INTERNALS__
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    ApiAdapter.onBuildProgress(() => {})
    await new Promise((r) => setTimeout(r, 0))
    expect(warn).toHaveBeenCalled()
  })
})
