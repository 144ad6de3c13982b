import { ElMessage } from 'element-plus'
import { themeService } from './ThemeService.js'
import { registerGlobalComponentAPI } from '../bridge/globalComponentAPI.js'
import DynamicComponentLoader from '../registry/DynamicComponentLoader.js'
import { componentManager } from '../registry/ComponentManagerService.js'
import { initializeComponentLibrary, registerComponents } from '@/utils/autoComponentLoader.js'

// The start-up sequence in its fixed order. `action` names the step in the
// toast when it fails; `done` is its console line.
export function startupSteps(app) {
  return [
    {
      action: '全局组件API注册',
      run: registerGlobalComponentAPI,
      done: '[Main] 全局组件API注册完成'
    },
    {
      action: '组件库初始化',
      run: initializeComponentLibrary,
      done: '[Main] 组件库初始化完成'
    },
    {
      action: '组件注册',
      run: () => registerComponents(app),
      done: '[Main] 组件注册完成'
    },
    {
      action: '动态组件加载器初始化',
      run: () => DynamicComponentLoader.setApp(app),
      done: '[Main] 动态组件加载器初始化完成'
    },
    {
      action: '组件管理服务初始化',
      run: () => {
        const registered = app._context?.components
        if (!registered) return
        console.log('[Main] 组件上下文数量检查:', Object.keys(registered).length)
        componentManager.initializeComponents(registered)
      },
      done: '[Main] 组件管理服务初始化完成'
    },
    {
      action: '主题初始化',
      run: () => { themeService.initTheme() },
      done: '[Main] 主题初始化完成'
    },
    {
      action: '应用挂载',
      run: () => { app.mount('#app') },
      done: '[Main] 应用挂载完成'
    }
  ]
}

// A failing step is reported and the rest still runs, so the page always
// mounts and says what went wrong instead of staying blank.
export async function initializeApp(app, steps = startupSteps(app)) {
  console.log('[Main] 开始初始化应用...')
  const failures = []
  for (const step of steps) {
    try {
      await step.run()
      console.log(step.done)
    } catch (error) {
      console.error('[Main] 应用初始化失败:', error)
      failures.push(`${step.action}失败: ${error?.message ?? error}`)
    }
  }
  for (const message of failures) ElMessage.error(message)
  return failures
}
