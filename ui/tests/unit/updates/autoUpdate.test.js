import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { AutoUpdateService, formatFileSize } from '@/services/update/AutoUpdateService.js'
import { formatProgress, formatSpeed, updateStatus, updateStatusType } from '@/composables/useAutoUpdate.js'
import { clickAction, indicatorState, indicatorText } from '@/components/update/UpdateStatusIndicator/indicatorState.js'
import { EnvManager } from '@/utils/envManager.js'
import { memoryStorage } from '../services/memoryStorage.js'

const RELEASE = {
  has_update: true,
  latest_version: { version_number: '1.3.0', version_name: '春季版', download_url: 'https://updates.test/app-1.3.0.zip', file_hash: 'ab'.repeat(32), file_size: 1024 }
}

// A recording stand-in of the native commands.
function fakeApi(overrides = {}) {
  const calls = []
  let progressListener = null
  const record = (name, answer) => async (...args) => {
    calls.push([name, ...args])
    return typeof answer === 'function' ? answer(...args) : answer
  }
  const api = {
    calls,
    emitProgress: (payload) => progressListener?.(payload),
    getCurrentAppInfo: record('getCurrentAppInfo', { platform: 'linux', architecture: 'aarch64', app_directory: '/opt/orvane' }),
    createTempDir: record('createTempDir', (() => { let n = 0; return () => `/tmp/orvane-0/orvane_t${++n}` })()),
    onDownloadProgress: async (listener) => {
      calls.push(['onDownloadProgress'])
      progressListener = listener
      return async () => { calls.push(['stopProgress']); progressListener = null }
    },
    downloadUpdateFile: record('downloadUpdateFile', true),
    cleanupUpdateFiles: record('cleanupUpdateFiles', true),
    extractUpdateFile: record('extractUpdateFile', true),
    installUpdate: record('installUpdate', { success: true, message: 'ok', installed_path: '/opt/orvane/orvane_new', backup_path: null }),
    writeUpdateLog: record('writeUpdateLog', null),
    restartApplication: record('restartApplication', null),
    ...overrides
  }
  return api
}

const feedback = () => {
  const note = Object.assign(vi.fn(() => ({ close: vi.fn() })), { info: vi.fn(() => ({ close: vi.fn() })), success: vi.fn(), error: vi.fn() })
  return {
    notify: note,
    message: { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() },
    messageBox: { alert: vi.fn(async () => 'confirm') }
  }
}

// A reply that is an Error is a request that got no answer.
function service({ api = fakeApi(), replies = [RELEASE], env = {}, confirmUnsaved = async () => 'saved', answerAfterMs = 0, stored = {}, currentWindow = () => ({}) } = {}) {
  const requests = []
  const fetchImpl = vi.fn(async (address) => {
    requests.push(address)
    if (answerAfterMs) await new Promise((resolve) => setTimeout(resolve, answerAfterMs))
    const reply = replies.shift() ?? RELEASE
    if (reply instanceof Error) throw reply
    return { ok: true, status: 200, statusText: 'OK', json: async () => reply }
  })
  const table = { VITE_APP_VERSION: '1.2.7', VITE_UPDATE_API_BASE_URL: 'https://updates.test', VITE_UPDATE_CHECK_ENDPOINT: '/api/v1/versions/check', ...env }
  const manager = new EnvManager(table)
  manager.isDevelopment = () => false
  const ui = feedback()
  const s = new AutoUpdateService({ api, storage: memoryStorage(stored), env: manager, fetchImpl, confirmUnsaved, currentWindow, ...ui })
  return { s, api, requests, ui }
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => vi.useRealTimers())

describe('update check', () => {
  it('asks with the version, the platform and architecture of the running program, and the client id', async () => {
    const { s, requests } = service()
    const info = await s.checkForUpdate(true)
    expect(info).toEqual(RELEASE)
    const url = new URL(requests[0])
    expect(url.origin + url.pathname).toBe('https://updates.test/api/v1/versions/check')
    expect([...url.searchParams.keys()]).toEqual(['current_version', 'platform', 'architecture', 'client_id'])
    expect(url.searchParams.get('platform')).toBe('linux')
    expect(url.searchParams.get('architecture')).toBe('arm64')
    expect(url.searchParams.get('client_id')).toMatch(/^client_[a-z0-9]+_[a-z0-9]+$/)
    expect(s.hasUpdate.value).toBe(true)
  })

  // the native side names the machine as the system does, the update service as it knows them
  it.each([
    ['x86_64', 'linux', 'linux', 'x64'],
    ['aarch64', 'linux', 'linux', 'arm64'],
    ['riscv64', 'linux', 'linux', 'riscv64'],
    [null, null, 'all', 'x64']
  ])('a program on %s of %s asks as %s / %s', async (machine, platform, asked, architecture) => {
    const getCurrentAppInfo = machine ? async () => ({ platform, architecture: machine }) : async () => { throw new Error('native bridge unavailable') }
    const { s, requests } = service({ api: fakeApi({ getCurrentAppInfo }) })
    await s.checkForUpdate(false)
    const url = new URL(requests[0])
    expect([url.searchParams.get('platform'), url.searchParams.get('architecture')]).toEqual([asked, architecture])
    expect([s.config.platform, s.config.architecture]).toEqual([asked, architecture])
  })

  it.each([
    [{ success: true, data: { has_update: false } }, { has_update: false }],
    [{ has_update: false }, { has_update: false }],
    [{ success: false, message: 'x' }, null]
  ])('reply %o gives %o', async (reply, expected) => {
    const { s, ui } = service({ replies: [reply] })
    expect(await s.checkForUpdate(true)).toEqual(expected)
    if (expected) expect(ui.message.success).toHaveBeenCalledWith('当前已是最新版本')
    else expect(ui.message.error).toHaveBeenCalledWith('检查更新失败: API响应格式不正确')
  })

  it('two checks at once send one request; a switched-off check starts no timer', async () => {
    vi.useFakeTimers()
    const { s, requests } = service({ answerAfterMs: 100 })
    await s.configLoaded
    s.startAutoCheck()
    s.startAutoCheck()
    await vi.advanceTimersByTimeAsync(5100)
    expect(requests).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(60 * 60 * 1000)
    expect(requests).toHaveLength(2)

    await s.updateConfig({ enabled: false })
    await vi.advanceTimersByTimeAsync(3 * 60 * 60 * 1000)
    expect(requests).toHaveLength(2)
    s.destroy()
  })
})

describe('one check per interval, whoever starts the schedule', () => {
  const HOUR = 60 * 60 * 1000

  it('starting the schedule again while it runs adds no check; stopping it also drops the pending first check', async () => {
    vi.useFakeTimers()
    const { s, requests } = service({ replies: [{ has_update: false }, { has_update: false }, { has_update: false }] })
    await s.configLoaded
    // the editor's start, then returns from other pages within the first seconds and later
    s.startAutoCheck()
    await vi.advanceTimersByTimeAsync(2000)
    s.startAutoCheck()
    await vi.advanceTimersByTimeAsync(4000)
    expect(requests).toHaveLength(1)
    s.startAutoCheck()
    await vi.advanceTimersByTimeAsync(HOUR - 6000)
    expect(requests).toHaveLength(2)

    s.stopAutoCheck()
    s.startAutoCheck()
    s.stopAutoCheck()
    await vi.advanceTimersByTimeAsync(2 * HOUR)
    expect(requests).toHaveLength(2)
  })

  it('a changed interval replaces the schedule; stored settings that switch updates off stop the one started with the defaults', async () => {
    vi.useFakeTimers()
    const changed = service({ replies: [] })
    await changed.s.configLoaded
    changed.s.startAutoCheck()
    await changed.s.updateConfig({ checkInterval: 15 })
    await vi.advanceTimersByTimeAsync(15 * 60 * 1000)
    // the first check of the new schedule and its first interval
    expect(changed.requests).toHaveLength(2)
    changed.s.destroy()

    const off = service({ stored: { updateConfig: { enabled: false } } })
    off.s.startAutoCheck()
    await off.s.configLoaded
    await vi.advanceTimersByTimeAsync(2 * HOUR)
    expect(off.requests).toHaveLength(0)
  })

  it('a known update is announced once: periodic checks that find it again say nothing, a check the user asks for answers', async () => {
    vi.useFakeTimers()
    const { s, ui, requests } = service({ replies: [] })
    await s.configLoaded
    s.startAutoCheck()
    s.startAutoCheck()
    await vi.advanceTimersByTimeAsync(HOUR + 5000)
    expect(requests).toHaveLength(2)
    expect(ui.notify).toHaveBeenCalledTimes(1)
    expect(ui.notify.mock.calls[0][0].title).toBe('🎉 新版本可用')
    await s.checkForUpdate(true)
    expect(ui.notify).toHaveBeenCalledTimes(2)
    s.destroy()
  })

  it('a check asked for while a periodic one runs shares it and tells its outcome', async () => {
    vi.useFakeTimers()
    const { s, ui, requests } = service({ replies: [{ has_update: false }], answerAfterMs: 1000 })
    await s.configLoaded
    s.startAutoCheck()
    await vi.advanceTimersByTimeAsync(5100)
    const asked = s.checkForUpdate(true)
    await vi.advanceTimersByTimeAsync(1000)
    expect(await asked).toEqual({ has_update: false })
    expect(requests).toHaveLength(1)
    expect(ui.message.success).toHaveBeenCalledWith('当前已是最新版本')
    s.destroy()
  })
})

describe('a failed check is shown as failed until a check succeeds', () => {
  const timeout = () => Object.assign(new Error('The operation was aborted due to timeout'), { name: 'TimeoutError' })
  it.each([
    ['no connection', new TypeError('Load failed'), '无法连接更新服务器'],
    ['no answer in time', timeout(), '更新服务器响应超时'],
    ['a reply of another form', { success: false }, 'API响应格式不正确']
  ])('%s', async (_case, reply, words) => {
    const { s, ui } = service({ replies: [reply, { has_update: false }] })
    expect(await s.checkForUpdate(true)).toBe(null)
    expect(ui.message.error).toHaveBeenCalledWith(`检查更新失败: ${words}`)
    const facts = () => ({ checking: s.isChecking.value, hasUpdate: s.hasUpdate.value, progress: s.downloadProgress, info: s.updateInfo.value, failure: s.checkFailure.value })
    expect([indicatorState(facts()), indicatorText(facts(), false), indicatorText(facts(), true)]).toEqual(['check-failed', '检查更新失败', '检查失败'])
    expect([updateStatus(facts()), updateStatusType(facts())]).toEqual([`检查更新失败: ${words}`, 'error'])
    expect(clickAction(facts())).toBe('check')

    await s.checkForUpdate(false)
    expect([indicatorState(facts()), updateStatus(facts()), updateStatusType(facts())]).toEqual(['up-to-date', '当前已是最新版本', 'success'])
  })

  it('before any check has answered nothing claims the program is up to date', () => {
    const { s } = service()
    const facts = { checking: false, hasUpdate: false, progress: s.downloadProgress, info: s.updateInfo.value, failure: null }
    expect([indicatorState(facts), indicatorText(facts, false), updateStatus(facts)]).toEqual(['unchecked', '尚未检查更新', '尚未检查更新'])
  })
})

describe('download', () => {
  it('goes to a fresh private folder under a fixed name and follows the progress events', async () => {
    const api = fakeApi({
      downloadUpdateFile: async (...args) => {
        api.calls.push(['downloadUpdateFile', ...args])
        api.emitProgress({ downloaded: 512, total: 1024, percentage: 50, speed: 256, status: 'downloading' })
        return true
      }
    })
    const { s } = service({ api })
    expect(await s.downloadUpdate(RELEASE.latest_version.download_url, RELEASE.latest_version.file_hash)).toBe(true)
    const names = api.calls.map(([name]) => name).filter((name) => name !== 'getCurrentAppInfo')
    expect(names).toEqual(['createTempDir', 'onDownloadProgress', 'downloadUpdateFile', 'stopProgress'])
    expect(api.calls.find(([n]) => n === 'downloadUpdateFile')).toEqual(['downloadUpdateFile', RELEASE.latest_version.download_url, '/tmp/orvane-0/orvane_t1/update.zip', 'ab'.repeat(32)])
    expect(s.downloadProgress).toMatchObject({ downloaded: 512, percentage: 50 })
    expect(s.downloadedFilePath).toBe('/tmp/orvane-0/orvane_t1/update.zip')
  })

  it('a failed download removes its own folder and says why; it never clears the archive verified before it', async () => {
    const api = fakeApi()
    const { s, ui } = service({ api })
    await s.downloadUpdate('https://updates.test/a.zip', 'ff')
    api.downloadUpdateFile = async () => { throw '下载更新文件失败: HTTP 404' }
    expect(await s.downloadUpdate('https://updates.test/a.zip', 'ff')).toBe(false)
    expect(s.downloadedFilePath).toBe('/tmp/orvane-0/orvane_t1/update.zip')
    expect(api.calls.filter(([n]) => n === 'cleanupUpdateFiles')).toEqual([['cleanupUpdateFiles', ['/tmp/orvane-0/orvane_t2/update.zip', '/tmp/orvane-0/orvane_t2']]])
    expect(s.downloadProgress).toMatchObject({ status: 'error', error: '下载更新文件失败: HTTP 404' })
    expect(ui.notify.error).toHaveBeenCalledWith(expect.objectContaining({ message: '更新下载失败: 下载更新文件失败: HTTP 404' }))
  })

  it('after a failed and a cancelled retry the install takes the archive verified first', async () => {
    vi.useFakeTimers()
    let finish
    const api = fakeApi()
    const { s } = service({ api })
    await s.downloadUpdate('https://updates.test/a.zip', 'ff')
    api.downloadUpdateFile = async () => { throw '文件哈希验证失败，可能文件已损坏' }
    await s.downloadUpdate('https://updates.test/a.zip', 'ff')
    api.downloadUpdateFile = () => new Promise((resolve) => { finish = resolve })
    const cancelled = s.downloadUpdate('https://updates.test/a.zip', 'ff')
    await vi.waitFor(() => expect(finish).toBeTypeOf('function'))
    s.cancelDownload()
    finish(true)
    expect(await cancelled).toBe(false)
    expect(s.hasDownloadedUpdate.value).toBe(true)
    const installing = s.performUpdateInstall()
    await vi.runAllTimersAsync()
    await installing
    expect(s.hasDownloadedUpdate.value).toBe(false)
    expect(api.calls.find(([n]) => n === 'extractUpdateFile')).toEqual(['extractUpdateFile', '/tmp/orvane-0/orvane_t1/update.zip', '/tmp/orvane-0/orvane_t4'])
    expect(api.calls.filter(([n]) => n === 'cleanupUpdateFiles').map(([, files]) => files)).toEqual([
      ['/tmp/orvane-0/orvane_t2/update.zip', '/tmp/orvane-0/orvane_t2'],
      ['/tmp/orvane-0/orvane_t3/update.zip', '/tmp/orvane-0/orvane_t3'],
      ['/tmp/orvane-0/orvane_t1/update.zip', '/tmp/orvane-0/orvane_t1', '/tmp/orvane-0/orvane_t4']
    ])
  })

  it('a newer verified archive replaces the kept one and removes its folder, unless that one is being installed', async () => {
    const api = fakeApi()
    const { s } = service({ api })
    const cleaned = () => api.calls.filter(([n]) => n === 'cleanupUpdateFiles').map(([, files]) => files)
    await s.downloadUpdate('https://updates.test/a.zip', 'ff')
    await s.downloadUpdate('https://updates.test/b.zip', 'ff')
    expect(s.downloadedFilePath).toBe('/tmp/orvane-0/orvane_t2/update.zip')
    expect(cleaned()).toEqual([['/tmp/orvane-0/orvane_t1']])

    // a download verified while the kept archive is unpacked leaves that folder to its install
    let unpacked
    api.extractUpdateFile = () => new Promise((resolve) => { unpacked = resolve })
    api.installUpdate = async () => ({ success: false, message: '签名无效' })
    const installing = s.performUpdateInstall()
    await vi.waitFor(() => expect(unpacked).toBeTypeOf('function'))
    await s.downloadUpdate('https://updates.test/c.zip', 'ff')
    expect(cleaned()).toHaveLength(1)
    unpacked(true)
    await expect(installing).rejects.toThrow('安装失败: 签名无效')
    expect(cleaned().at(-1)).toEqual(['/tmp/orvane-0/orvane_t2/update.zip', '/tmp/orvane-0/orvane_t2', '/tmp/orvane-0/orvane_t3'])
    expect(s.downloadedFilePath).toBe('/tmp/orvane-0/orvane_t4/update.zip')
  })

  it('after a cancel, later events and the result are ignored and the partial file goes', async () => {
    let finish
    const api = fakeApi({
      downloadUpdateFile: (...args) => {
        api.calls.push(['downloadUpdateFile', ...args])
        return new Promise((resolve) => { finish = resolve })
      }
    })
    const { s } = service({ api })
    const running = s.downloadUpdate('https://updates.test/a.zip', 'ff')
    await vi.waitFor(() => expect(finish).toBeTypeOf('function'))
    s.cancelDownload()
    api.emitProgress({ downloaded: 900, total: 1024, percentage: 88, speed: 1, status: 'downloading' })
    finish(true)
    expect(await running).toBe(false)
    expect(s.downloadProgress.status).toBe('cancelled')
    expect(s.downloadProgress.downloaded).toBe(0)
    expect(s.downloadedFilePath).toBe(null)
    expect(api.calls.some(([n, files]) => n === 'cleanupUpdateFiles' && files[0].endsWith('/update.zip'))).toBe(true)
  })
})

describe('install and restart', () => {
  it('installing before a download fails plainly', async () => {
    await expect(service().s.performUpdateInstall()).rejects.toThrow('没有可用的更新文件，请先下载更新')
  })

  it('unpacks, installs with the restart flag, logs, cleans up, and restarts once the work is safe', async () => {
    vi.useFakeTimers()
    const { s, api, ui } = service()
    await s.downloadUpdate('https://updates.test/a.zip', 'ff')
    const done = s.performUpdateInstall()
    await vi.runAllTimersAsync()
    await done
    const steps = api.calls.map(([n]) => n).filter((n) => !['getCurrentAppInfo', 'onDownloadProgress', 'stopProgress'].includes(n))
    expect(steps).toEqual(['createTempDir', 'downloadUpdateFile', 'createTempDir', 'extractUpdateFile', 'installUpdate', 'writeUpdateLog', 'cleanupUpdateFiles', 'writeUpdateLog', 'restartApplication'])
    expect(api.calls.find(([n]) => n === 'installUpdate')).toEqual(['installUpdate', '/tmp/orvane-0/orvane_t2', null, true])
    const text = ui.messageBox.alert.mock.calls[0][0]
    expect(text).toContain('新版本已安装到: /opt/orvane/orvane_new')
    expect(text).not.toContain('备份位置')
  })

  it('an installed update whose restart was put off is finished by the next install: the restart alone, asked again', async () => {
    vi.useFakeTimers()
    const answers = ['cancelled', 'discarded']
    const { s, api, ui } = service({ confirmUnsaved: async () => answers.shift() })
    await s.downloadUpdate('https://updates.test/a.zip', 'ff')
    const installing = s.performUpdateInstall()
    await vi.runAllTimersAsync()
    await installing
    expect(ui.message.warning).toHaveBeenCalledWith(expect.stringContaining('已取消重启'))
    const installed = api.calls.length
    const again = s.performUpdateInstall()
    await vi.runAllTimersAsync()
    await again
    expect(answers).toEqual([])
    expect(api.calls.slice(installed).map(([n]) => n)).toEqual(['writeUpdateLog', 'restartApplication'])
    // a new download is installed afresh
    await s.downloadUpdate('https://updates.test/b.zip', 'ff')
    const fresh = s.performUpdateInstall()
    await vi.runAllTimersAsync()
    await fresh
    expect(api.calls.filter(([n]) => n === 'installUpdate')).toHaveLength(2)
  })

  it('a refused install logs the error and removes the archive and the unpack folder', async () => {
    const api = fakeApi({ installUpdate: async () => ({ success: false, message: '签名无效' }) })
    const { s } = service({ api })
    await s.downloadUpdate('https://updates.test/a.zip', 'ff')
    await expect(s.performUpdateInstall()).rejects.toThrow('安装失败: 签名无效')
    const log = api.calls.filter(([n]) => n === 'writeUpdateLog').map(([, text]) => JSON.parse(text).action)
    expect(log).toEqual(['update_install_error'])
    expect(api.calls.filter(([n]) => n === 'cleanupUpdateFiles').at(-1)[1]).toEqual(['/tmp/orvane-0/orvane_t1/update.zip', '/tmp/orvane-0/orvane_t1', '/tmp/orvane-0/orvane_t2'])
    // the removed archive is no longer offered for an install
    await expect(s.performUpdateInstall()).rejects.toThrow('没有可用的更新文件，请先下载更新')
  })

  it('no restart while the user keeps unsaved work; a refused restart is told and the program stays', async () => {
    vi.useFakeTimers()
    const kept = service({ confirmUnsaved: async () => 'cancelled' })
    expect(await kept.s.restartApplication()).toBe(false)
    expect(kept.api.calls.some(([n]) => n === 'restartApplication')).toBe(false)
    expect(kept.ui.message.warning).toHaveBeenCalled()

    const refused = service({ api: fakeApi({ restartApplication: async () => { throw '启动独立更新程序失败: 签名无效' } }) })
    const restarting = refused.s.restartApplication()
    await vi.runAllTimersAsync()
    expect(await restarting).toBe(false)
    expect(refused.ui.messageBox.alert).toHaveBeenCalledWith(expect.stringContaining('启动独立更新程序失败: 签名无效'), '重启失败', expect.anything())
  })

  it('without a host window no restart is tried, and the user is told to restart by hand', async () => {
    const browser = service({ currentWindow: () => null })
    expect(await browser.s.restartApplication()).toBe(false)
    expect(browser.api.calls.some(([n]) => n === 'restartApplication')).toBe(false)
    expect(browser.ui.notify.info).not.toHaveBeenCalled()
    expect(browser.ui.message.error).toHaveBeenCalledWith('无法自动重启，请手动重启应用程序以使用新版本')
  })
})

describe('texts', () => {
  it.each([[0, '0 Bytes'], [1024, '1 KB'], [1536, '1.5 KB'], [52428800, '50 MB']])('%d bytes are %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text)
  })

  it('speeds and progress', () => {
    expect(formatSpeed(512)).toBe('512 B/s')
    expect(formatSpeed(1572864)).toBe('1.5 MB/s')
    expect(formatProgress({ status: 'pending' })).toBe('准备中...')
    expect(formatProgress({ status: 'downloading', percentage: 42, speed: 2048 })).toBe('42% (2 KB/s)')
  })

  it('the indicator gives the download priority in its text, checking in its look', () => {
    const facts = { checking: true, hasUpdate: false, progress: { status: 'downloading', percentage: 30, speed: 0 }, info: RELEASE }
    expect(indicatorState(facts)).toBe('checking')
    expect(indicatorText(facts, true)).toBe('下载更新 30%')
    expect(clickAction(facts)).toBe('cancel')
    expect(clickAction({ checking: false, hasUpdate: false, progress: { status: 'pending' } })).toBe('check')
  })
})
