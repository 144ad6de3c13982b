import { ElMessage } from 'element-plus'
import { themeService } from './ThemeService.js'

// The start-up sequence in its fixed order. `action` names the step in the
// toast when it fails; `done` is its console line.
export function startupSteps(app) {
  return [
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
