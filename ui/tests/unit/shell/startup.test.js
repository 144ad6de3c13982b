import { describe, it, expect, vi, afterEach, afterAll } from 'vitest'
import 'fake-indexeddb/auto'
import { ElMessage } from 'element-plus'
import { initializeApp } from '@/services/editor/appStartup.js'
import { themeService } from '@/services/editor/ThemeService.js'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService.js'

afterEach(() => vi.restoreAllMocks())
// The services read their stores on import; their logs must land before
// the file's environment closes.
afterAll(() => Promise.all([themeService.ready, componentDatabaseService.initialize()]))

describe('initializeApp', () => {
  it('runs every step in order, goes on past a failure and tells it after mounting', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const toast = vi.spyOn(ElMessage, 'error').mockImplementation(() => {})
    const order = []
    const step = (action, run) => ({ action, done: `[Main] ${action}完成`, run: async () => { order.push(action); await run() } })
    const failures = await initializeApp(null, [
      step('组件库初始化', () => { throw new Error('自定义组件 broken 编译失败') }),
      step('组件注册', () => {}),
      step('应用挂载', () => { order.push('mounted') })
    ])
    expect(order).toEqual(['组件库初始化', '组件注册', '应用挂载', 'mounted'])
    expect(failures).toEqual(['组件库初始化失败: 自定义组件 broken 编译失败'])
    expect(toast).toHaveBeenCalledWith('组件库初始化失败: 自定义组件 broken 编译失败')
    expect(error).toHaveBeenCalledWith('[Main] 应用初始化失败:', expect.any(Error))
    expect(log.mock.calls.map((c) => c[0])).toEqual(['[Main] 开始初始化应用...', '[Main] 组件注册完成', '[Main] 应用挂载完成'])
  })
})
