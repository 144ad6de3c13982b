import { describe, it, expect } from 'vitest'
import { EnvManager, envManager } from '@/utils/envManager.js'

describe('envManager parsing rules', () => {
  const table = {
    TEXT: 'abc', EMPTY: '', NUM: '42', PX: '12px', ZERO: '0', NEG: '  -7x', LETTERS: 'abc', BLANK_LEAD: '   9',
    UPPER: 'TRUE', MIXED: 'True', ONE: '1', NO: 'false'
  }
  const env = new EnvManager(table)

  it.each([
    ['getString', 'TEXT', 'fb', 'abc'],
    ['getString', 'EMPTY', 'fb', 'fb'],
    ['getString', 'UNKNOWN', 'fb', 'fb'],
    ['getNumber', 'NUM', 5, 42],
    ['getNumber', 'PX', 5, 12],
    ['getNumber', 'ZERO', 5, 0],
    ['getNumber', 'NEG', 5, -7],
    ['getNumber', 'BLANK_LEAD', 5, 9],
    ['getNumber', 'LETTERS', 5, 5],
    ['getNumber', 'EMPTY', 5, 5],
    ['getNumber', 'UNKNOWN', 5, 5],
    ['getBoolean', 'UPPER', false, true],
    ['getBoolean', 'MIXED', false, true],
    ['getBoolean', 'ONE', true, false],
    ['getBoolean', 'NO', true, false],
    ['getBoolean', 'EMPTY', true, false],
    ['getBoolean', 'UNKNOWN', true, true]
  ])('%s(%s, %j) gives %j', (getter, key, fallback, expected) => {
    expect(env[getter](key, fallback)).toBe(expected)
  })

  it('falls back per field when the table is empty', () => {
    const config = new EnvManager({}).getConfig()
    expect(config.app).toMatchObject({ name: 'Orvane', version: '1.0.0' })
    expect(config.api.update.checkEndpoint).toBe('/api/v1/version/check')
    expect(config.api.update.updateExeDownloadUrl).toBe('')
    expect(config.api.timeout).toBe(30000)
    expect(config.autoUpdate).toEqual({
      enabled: true, checkInterval: 3600000, autoDownload: false, includePrerelease: false, forceUpdate: false
    })
    expect(config.errorReporting.reportUrl.endsWith('/api/v1/errors/report')).toBe(true)
    expect(config.errorReporting.reportUrl.startsWith('https://')).toBe(true)
    expect(config.community).toEqual({ chatGroupNumber: '', chatGroupInviteUrl: '', issueTrackerUrl: '' })
  })

  it('reads the image relays as a list of prefixes, none when unset', () => {
    const e = new EnvManager({ VITE_CACHE_IMAGE_RELAYS: ' https://relay-a.test/?u=  https://relay-b.test/get/ ' })
    expect(e.getCacheConfig().imageRelays).toEqual(['https://relay-a.test/?u=', 'https://relay-b.test/get/'])
    expect(new EnvManager({ VITE_CACHE_IMAGE_RELAYS: '' }).getCacheConfig().imageRelays).toEqual([])
  })

  it('joins address builders without a separator', () => {
    const e = new EnvManager({
      VITE_IMAGE_API_BASE_URL: 'https://img.test', VITE_PROJECT_API_BASE_URL: 'https://prj.test'
    })
    expect(e.getImageApiUrl()).toBe('https://img.test/api/v1/images/upload')
    expect(e.getImageApiUrl('/x')).toBe('https://img.test/x')
    expect(e.getProjectApiUrl('')).toBe('https://prj.test/api/v1/projects/save')
  })
})

describe('envManager with the built-in table', () => {
  const update = envManager.getApiConfig().update

  it('builds the update check address', () => {
    expect(update.baseUrl.startsWith('https://')).toBe(true)
    expect(envManager.getUpdateApiUrl()).toBe(update.baseUrl + '/api/v1/versions/check')
    expect(envManager.getUpdateApiUrl('/api/v1/versions/download')).toBe(update.baseUrl + '/api/v1/versions/download')
  })

  it('reports the version, interval and time-out the update check uses', () => {
    expect(envManager.getAppConfig().version).toBe('1.2.7')
    expect(Math.floor(envManager.getAutoUpdateConfig().checkInterval / 60000)).toBe(60)
    expect(envManager.getApiConfig().timeout).toBe(30000)
  })

  it('names one web API server for every base address', () => {
    const api = envManager.getString('VITE_API_BASE_URL')
    expect(api).toBe(update.baseUrl + '/api/v1')
    expect(envManager.getApiConfig().image.baseUrl).toBe(update.baseUrl)
    expect(envManager.getApiConfig().project.baseUrl).toBe(update.baseUrl)
  })

  it('hands out the same config object every time', () => {
    expect(envManager.getConfig()).toBe(envManager.getConfig())
    expect(envManager.getDebugInfo().config).toBe(envManager.getConfig())
  })
})
