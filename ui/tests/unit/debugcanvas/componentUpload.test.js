import 'fake-indexeddb/auto'
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { ApiAdapter } from '@/services/host/apiAdapter.js'
import { authService } from '@/services/account/authService.js'
import { componentApiService } from '@/services/custom/componentApiService.js'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'
import DynamicComponentLoader from '@/services/registry/DynamicComponentLoader.js'
import { externalDevService } from '@/services/custom/ExternalDevService.js'
import { splitTags, uploadComponent, uploadFormFrom } from '@/views/ExternalDevCanvas/componentUpload.js'

const CONFIG = { component: 'ov-probe', text: '探针', version: '1.1.0', unique_id: 'probe-uid', tags: ['a', 'b'], type: 'probe' }
const RECORD = { id: 'ov-probe', config: CONFIG, indexVue: '<template><i/></template>', editorVue: '', readmeMd: '# 探针', iconData: '<svg/>' }
const SIGNED_IN = { id: 7, username: 'me' }

let events
let order
const listen = (event) => events.push({ name: event.type, detail: event.detail })
beforeEach(() => {
  for (const level of ['log', 'warn', 'error']) vi.spyOn(console, level).mockImplementation(() => {})
  events = []
  order = []
  for (const name of ['custom-component-added', 'custom-component-updated']) document.addEventListener(name, listen)
  vi.spyOn(externalDevService, 'loadExternalComponent').mockResolvedValue(RECORD)
  vi.spyOn(externalDevService, 'resolvePath').mockResolvedValue('/data/external-components')
  vi.spyOn(ApiAdapter, 'readProjectFile').mockResolvedValue({ content: "export default { component: 'ov-probe' } // raw" })
  vi.spyOn(authService, 'getUserInfo').mockResolvedValue(SIGNED_IN)
  vi.spyOn(componentApiService, 'createComponent').mockImplementation(async (body) => ({ ...body, id: 12 }))
  vi.spyOn(componentApiService, 'updateComponent').mockImplementation(async (body) => ({ ...body }))
  vi.spyOn(componentDatabaseService, 'getComponent').mockResolvedValue(null)
  vi.spyOn(componentDatabaseService, 'saveComponent').mockImplementation(async (record) => {
    order.push('save')
    return record
  })
  vi.spyOn(DynamicComponentLoader, 'clearCache').mockImplementation(async (id) => order.push(`clear ${id}`))
})
afterEach(() => {
  for (const name of ['custom-component-added', 'custom-component-updated']) document.removeEventListener(name, listen)
  vi.restoreAllMocks()
})

const form = (over = {}) => ({ ...uploadFormFrom(RECORD), ...over })
const existing = (over = {}) => ({ id: 12, name: 'ov-probe', unique_id: 'probe-uid', created_by: SIGNED_IN.id, ...over })

describe('the upload form', () => {
  it('is filled from the configuration, and tags are split again on upload', () => {
    expect(uploadFormFrom(RECORD)).toMatchObject({ name: 'ov-probe', displayName: '探针', version: '1.1.0', tags: 'a, b', category: 'custom', visibility: 'public' })
    expect(splitTags(' x , ,y,  z ')).toEqual(['x', 'y', 'z'])
    expect(() => uploadFormFrom(null)).toThrow('没有选中的组件数据')
  })
})

describe('uploading a component', () => {
  it('creates a new record with the raw configuration text and installs it as a new local component', async () => {
    vi.spyOn(componentApiService, 'getComponentByUniqueId').mockResolvedValue(null)
    await uploadComponent('ov-probe', form({ tags: ' x , ,y ' }))
    expect(componentApiService.createComponent).toHaveBeenCalledWith(expect.objectContaining({
      name: 'ov-probe', unique_id: 'probe-uid', tags: ['x', 'y'], config_js_code: "export default { component: 'ov-probe' } // raw", icon_data: '<svg/>', status: 'active'
    }))
    expect(order).toEqual(['save'])
    expect(events).toEqual([{ name: 'custom-component-added', detail: { componentId: '12', componentName: '探针' } }])
  })

  it.each([
    ['belongs to another user', existing({ created_by: 99 }), /属于其他用户/],
    ['has another name', existing({ name: 'ov-other' }), /名称是 "ov-other"，与当前组件 "ov-probe" 不同/]
  ])('refuses to update a record that %s', async (_case, found, message) => {
    vi.spyOn(componentApiService, 'getComponentByUniqueId').mockResolvedValue(found)
    await expect(uploadComponent('ov-probe', form())).rejects.toThrow(message)
    expect(componentApiService.updateComponent).not.toHaveBeenCalled()
    expect(componentDatabaseService.saveComponent).not.toHaveBeenCalled()
  })

  it('refuses an update while nobody is signed in', async () => {
    vi.spyOn(componentApiService, 'getComponentByUniqueId').mockResolvedValue(existing())
    vi.spyOn(authService, 'getUserInfo').mockResolvedValue(null)
    await expect(uploadComponent('ov-probe', form())).rejects.toThrow('请先登录后再上传组件')
  })

  it('updates the user\'s own record, clears the old compiled parts first and announces the update', async () => {
    vi.spyOn(componentApiService, 'getComponentByUniqueId').mockResolvedValue(existing())
    vi.spyOn(componentDatabaseService, 'getComponent').mockResolvedValue({ id: '12', version: '1.0.0' })
    await uploadComponent('ov-probe', form())
    expect(componentApiService.updateComponent).toHaveBeenCalledWith(expect.objectContaining({ id: 12, name: 'ov-probe' }))
    expect(order).toEqual(['clear 12', 'save'])
    expect(events).toEqual([{ name: 'custom-component-updated', detail: { componentId: '12', componentName: '探针', oldVersion: '1.0.0', newVersion: '1.1.0' } }])
  })

  it('refuses a component that takes a library tag before anything is sent', async () => {
    vi.spyOn(externalDevService, 'loadExternalComponent').mockResolvedValue({ ...RECORD, config: { ...CONFIG, component: 'ov-button' } })
    const lookup = vi.spyOn(componentApiService, 'getComponentByUniqueId')
    await expect(uploadComponent('ov-probe', form())).rejects.toThrow('组件名称 "ov-button" 已被组件库中的组件使用')
    expect(lookup).not.toHaveBeenCalled()
  })

  it('reports files it cannot read in its own words', async () => {
    vi.spyOn(externalDevService, 'loadExternalComponent').mockRejectedValue(new Error('未设置组件开发目录'))
    await expect(uploadComponent('ov-probe', form())).rejects.toThrow('读取组件文件失败: 未设置组件开发目录')
  })
})
