import { projectSaveLoadService } from '../project/projectSaveLoadService.js'

// Ctrl+S (Cmd+S) saves the project, also while a field has the focus. The key
// value must be exactly "s", so Shift or Caps Lock leave the browser alone.
export class EditorPropertyMonitor {
  constructor(projectService) {
    this.projectService = projectService
    this.initialized = false
    this.onKeyDown = (event) => {
      if ((event.ctrlKey || event.metaKey) && event.key === 's') {
        event.preventDefault()
        this.manualSave()
      }
    }
  }

  initialize() {
    if (this.initialized) return
    document.addEventListener('keydown', this.onKeyDown)
    this.initialized = true
    console.log('[EditorPropertyMonitor] 初始化简化版编辑器属性监控服务')
  }

  manualSave() {
    console.log('[EditorPropertyMonitor] 手动保存项目')
    this.projectService.saveProject()
  }

  markAsUnsaved() {
    this.projectService.markAsUnsaved()
  }

  markAsUnsavedDebounced() {
    this.projectService.markAsUnsaved()
  }

  dispose() {
    document.removeEventListener('keydown', this.onKeyDown)
    this.initialized = false
  }
}

export const editorPropertyMonitor = new EditorPropertyMonitor(projectSaveLoadService)
