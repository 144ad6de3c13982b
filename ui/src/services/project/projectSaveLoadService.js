// The open project's name, last-save time and auto-save timer; turns the
// design store's canvases into a ".ovproject" document and back. Its file and
// unsaved mark are the open project's own (openProject), asked here.
import { toRaw } from 'vue'
import { ElMessage } from 'element-plus'
import { saveDownload } from '@/services/host/downloads'
import { ApiAdapter, isTextNotKept } from '@/services/host/apiAdapter'
import { isNativeAvailable } from '@/services/host/hostBridge'
import { useDesignStore } from '@/stores/designStore'
import { folderOf } from '@/services/host/dialogFolders'
import { openProject } from '@/services/project/openProject'
import { answerUnwrittenSave, isUnwritten, ownFileAgain } from '@/services/project/unwrittenSaves'
import { dropHostTexts, keptWindowTexts, writeAheadWhenIdle } from '@/services/project/windowTexts'
import { pause } from '@/utils/pause.js'
import { taskTurn } from '@/utils/taskTurn.js'
import { parseProjectFile, projectOfDocument, buildProjectFile, writeProjectFileInSlices, ProjectTextError, projectNameFromPath, PROJECT_EXTENSION } from '@/utils/projectFile'

const TAG = '[ProjectSaveLoadService]'
const MINUTE = 60000
export const DEFAULT_AUTO_SAVE_INTERVAL = 5 * MINUTE
export const UNTITLED_PROJECT = '未命名项目'
const NEW_WINDOW_NAME = '新建窗口'
// Work of one slice of the text of a save the user asked for: done sooner
// than an auto-save's, the page still never held long; its turns between
// slices are tasks of their own, never held back as a chain of timers is.
const SAVE_SLICE_MS = 12

const errorText = (error) => (typeof error === 'string' ? error : error?.message ?? String(error))

function dispatch(name, detail) {
  document.dispatchEvent(new CustomEvent(name, { detail }))
}

// Only a page without the native side saves by download.
const offerDownload = (text, projectName) =>
  saveDownload(new Blob([text], { type: 'application/octet-stream' }), `${projectName}${PROJECT_EXTENSION}`)

export class ProjectSaveLoadService {
  static #instance = null

  static getInstance() {
    ProjectSaveLoadService.#instance ??= new ProjectSaveLoadService()
    return ProjectSaveLoadService.#instance
  }

  constructor() {
    this.projectName = UNTITLED_PROJECT
    this.lastSaveTime = null
    this.autoSaveInterval = DEFAULT_AUTO_SAVE_INTERVAL
    this.autoSaveTimer = null
    // the auto-save being written, while it is
    this.autoSaving = null
    // saves the user asked for being written
    this.savesAsked = 0
    this.projectBackup = null
    this.startAutoSave()
  }

  // The page hears of each change of the unsaved mark an edit or an undo makes.
  announceMark(unsaved) {
    if (unsaved) console.log(`${TAG} 项目标记为未保存状态`)
    dispatch('project-status-changed', this.statusDetail())
  }

  get currentProjectPath() {
    return openProject.path
  }

  get hasUnsavedChanges() {
    return openProject.hasUnsavedChanges
  }

  startAutoSave() {
    if (this.autoSaveTimer) clearInterval(this.autoSaveTimer)
    this.autoSaveTimer = null
    if (this.autoSaveInterval > 0) {
      this.autoSaveTimer = setInterval(() => this.autoSaveProject(), this.autoSaveInterval)
    }
  }

  setAutoSaveInterval(minutes) {
    this.autoSaveInterval = minutes * MINUTE
    this.startAutoSave()
  }

  getAutoSaveInterval() {
    return Math.round(this.autoSaveInterval / MINUTE)
  }

  statusDetail() {
    return { hasUnsavedChanges: this.hasUnsavedChanges, projectName: this.projectName, lastSaveTime: this.lastSaveTime }
  }

  markAsUnsaved() {
    openProject.edited()
  }

  // `ticket`: what was written. An edit made while the file was being written
  // is not in it: the project stays unsaved.
  markAsSaved(ticket = openProject.ticket(), path = openProject.path) {
    openProject.saved(ticket, path)
    this.lastSaveTime = new Date()
    if (!this.hasUnsavedChanges) console.log(`${TAG} 项目标记为已保存状态`)
    dispatch('project-status-changed', this.statusDetail())
  }

  getProjectName() {
    return this.projectName
  }

  // The title bar shows a new name at once; the file learns it at the next save.
  setProjectName(name) {
    this.projectName = name
    this.announceState()
  }

  getHasUnsavedChanges() {
    return this.hasUnsavedChanges
  }

  getLastSaveTime() {
    return this.lastSaveTime
  }

  documentFields(createdAt) {
    return { projectName: this.projectName, canvasList: useDesignStore().canvasList, autoSaveInterval: this.autoSaveInterval, createdAt }
  }

  buildDocument(createdAt) {
    return buildProjectFile(this.documentFields(createdAt))
  }

  // A save of a project no longer open wrote its own file and leaves the open one as it is.
  saveSucceeded(ticket, path) {
    if (openProject.isCurrent(ticket)) this.markAsSaved(ticket, path)
    ownFileAgain(path)
    ElMessage.success('项目保存成功')
    return true
  }

  saveFailed(error) {
    console.error('保存项目失败:', errorText(error))
    ElMessage.error(`保存项目失败: ${errorText(error)}`)
    return false
  }

  createNewProject() {
    const store = useDesignStore()
    store.$reset()
    store.initializeDesigner(NEW_WINDOW_NAME)
    openProject.replaced(null)
    this.projectName = UNTITLED_PROJECT
    this.lastSaveTime = null
    this.announceState()
    ElMessage.success('已创建新项目')
  }

  // The text is written between frames, the editor never frozen on a large
  // project, and goes to the host in pieces as it is written, a few under way
  // at once. `inSlices` (auto-save) gives way to the editor: short slices, and
  // null when nothing was written as edits kept overtaking them; a save the
  // user asked for takes longer slices and, overtaken so, writes in one pass.
  // Null too when another project was opened before the text was whole. The
  // file is the one the open project had when the save began, whatever opens
  // meanwhile.
  async saveProject(path, { inSlices = false } = {}) {
    if (inSlices) return this.saveTo(path, true)
    return this.asked(() => this.saveTo(path, false))
  }

  // A save the user asked for is counted from the start to its end, so no
  // auto-save begins meanwhile: one begun while it waits for the last, or
  // while its dialog is open, would be overtaken by its write of the same
  // file, or land after it and take the project back to the file it left.
  async asked(save) {
    this.savesAsked += 1
    try {
      return await save()
    } finally {
      this.savesAsked -= 1
    }
  }

  async saveTo(path, inSlices, { overwrite = false } = {}) {
    const target = path || openProject.path
    const begun = openProject.ticket()
    // An auto-save still being written would otherwise land after this save, with older text.
    if (!inSlices) await this.autoSaving
    if (!openProject.isCurrent(begun)) return null
    if (!target) return this.saveProjectAs()
    const fields = this.documentFields(this.lastSaveTime ?? new Date())
    let version
    try {
      version = isNativeAvailable() ? await this.writeProjectFile(target, fields, begun, { inSlices, overwrite }) : await this.downloadProjectFile(fields)
    } catch (error) {
      if (isUnwritten(error)) {
        return answerUnwrittenSave(error, target, {
          inSlices,
          saveAs: (presetFile) => this.saveAsChosen(presetFile),
          replace: () => this.saveTo(target, false, { overwrite: true })
        })
      }
      if (!(error instanceof ProjectTextError)) return this.saveFailed(error)
      console.error('保存项目失败:', error.cause)
      ElMessage.error('保存项目失败，请重试')
      return false
    }
    if (version === null) return null
    return this.saveSucceeded({ session: begun.session, state: version }, target)
  }

  async downloadProjectFile(fields) {
    const version = openProject.state
    await offerDownload(buildProjectFile(fields), this.projectName)
    return version
  }

  // The version of the design written to `target`, or null as saveProject gives it.
  async writeProjectFile(target, fields, begun, { inSlices, overwrite }) {
    const stillOpen = () => openProject.isCurrent(begun)
    const store = useDesignStore()
    const writeInSlices = () => writeProjectFileInSlices(fields, () => openProject.state, (texts) => ApiAdapter.saveProjectFileInPieces(target, texts, { overwrite }), {
      wanted: stillOpen,
      kept: keptWindowTexts(store),
      ...(!inSlices && { sliceMs: SAVE_SLICE_MS, nextTurn: taskTurn })
    })
    let written
    try {
      written = await writeInSlices()
    } catch (error) {
      if (!isTextNotKept(error)) throw error
      // the host let go of a text the save named (the file stands as it was): written afresh
      dropHostTexts()
      written = await writeInSlices()
    }
    // the texts this save kept go to the host while the page is idle
    writeAheadWhenIdle(store)
    if (written) return written.version
    if (inSlices || !stillOpen()) return null
    const version = openProject.state
    await ApiAdapter.saveProjectFileInPieces(target, [buildProjectFile(fields)], { overwrite })
    return version
  }

  // The project takes the chosen file's name, in the title and in the file
  // written, so that opening the file again shows the same name. An edit
  // made while the file is written keeps the project unsaved. `presetFile`:
  // the file the dialog proposes, else the project's name in its folder.
  saveProjectAs(presetFile) {
    return this.asked(() => this.saveAsChosen(presetFile))
  }

  async saveAsChosen(presetFile) {
    const build = () => {
      try {
        return { text: this.buildDocument(new Date()), ticket: openProject.ticket() }
      } catch (error) {
        console.error('另存为项目失败:', error)
        ElMessage.error('另存为项目失败，请重试')
        return null
      }
    }
    if (!isNativeAvailable()) {
      const built = build()
      if (built === null) return false
      await offerDownload(built.text, this.projectName)
      return this.saveSucceeded(built.ticket)
    }
    const previousName = this.projectName
    let chosen
    let built = null
    try {
      // an auto-save of the same file still being written would be overtaken and fail
      await this.autoSaving
      const proposed = typeof presetFile === 'string' ? presetFile : null
      const name = proposed ? proposed.split('/').pop() : `${this.projectName}${PROJECT_EXTENSION}`
      chosen = await ApiAdapter.saveProjectDialog(name, folderOf(proposed ?? this.currentProjectPath))
      if (!chosen) return false
      this.projectName = projectNameFromPath(chosen)
      built = build()
      if (built === null) {
        this.projectName = previousName
        return false
      }
      // the save dialog asked before a file was replaced
      await ApiAdapter.saveProjectFile(chosen, built.text, { overwrite: true })
    } catch (error) {
      // a project opened meanwhile keeps its own name
      if (!built || openProject.isCurrent(built.ticket)) this.projectName = previousName
      return this.saveFailed(error)
    }
    this.saveSucceeded(built.ticket, chosen)
    if (openProject.isCurrent(built.ticket)) this.announceState()
    return true
  }

  // A tick that comes while the last auto-save is still being written waits
  // for the next one: saves piling up on a large project would share the
  // page's time and none would end. So does one while a save the user asked
  // for is written, whose pieces the auto-save's would overtake.
  async autoSaveProject() {
    if (!this.hasUnsavedChanges || !this.currentProjectPath || this.autoSaving || this.savesAsked > 0) return
    const path = this.currentProjectPath
    const begun = openProject.ticket()
    this.autoSaving = this.saveProject(path, { inSlices: true })
      .then((saved) => {
        if (saved) console.log('自动保存项目成功:', path)
        else if (saved === null && !openProject.isCurrent(begun)) console.log('另一项目已打开，自动保存未写入:', path)
        else if (saved === null) console.log('编辑接连不断，自动保存留待下一次:', path)
        else console.error('自动保存项目失败:', path)
      })
      .finally(() => {
        this.autoSaving = null
      })
    await this.autoSaving
  }

  async loadProject(path) {
    try {
      let target = path
      let read
      if (target) {
        try {
          read = await ApiAdapter.readProjectDocument(target)
        } catch (error) {
          console.error(`${TAG} 读取项目文件失败:`, errorText(error))
          ElMessage.error(`无法读取项目文件: ${errorText(error)}`)
          return false
        }
      } else {
        try {
          target = await ApiAdapter.openProjectDialog(folderOf(this.currentProjectPath))
          if (!target) {
            console.log(`${TAG} 用户取消了文件选择`)
            return false
          }
          read = await ApiAdapter.readProjectDocument(target)
        } catch (error) {
          ElMessage.error(`打开项目失败: ${errorText(error)}`)
          return false
        }
      }
      const hasDocument = Boolean(read) && 'document' in read
      if (!(hasDocument || read?.content) || !target) {
        ElMessage.error('项目文件内容读取失败')
        return false
      }
      // The answer's parse and the first window's drawing each take a turn
      // of their own, so the page is never held for both.
      await pause(0)
      const named = { fallbackName: projectNameFromPath(target) }
      return this.openParsed(hasDocument ? projectOfDocument(read.document, named) : parseProjectFile(read.content, named), target)
    } catch (error) {
      console.error('加载项目失败:', error)
      ElMessage.error('加载项目失败，请重试')
      return false
    }
  }

  processProjectFileContent(text, path) {
    return this.openParsed(parseProjectFile(text, path ? { fallbackName: projectNameFromPath(path) } : {}), path)
  }

  openParsed(parsed, path) {
    if (parsed.error === 'syntax') {
      console.error('处理项目文件内容失败:', parsed.cause)
      ElMessage.error('项目文件格式无效或已损坏')
      return false
    }
    if (parsed.error) {
      ElMessage.error('项目文件格式无效')
      return false
    }
    const project = parsed.value
    const store = useDesignStore()
    const previous = this.snapshotProject(store)
    try {
      store.$reset()
      this.showCanvases(store, project.canvasList)
      openProject.replaced(path)
      ownFileAgain(path)
      this.projectName = project.projectName
      this.lastSaveTime = project.updatedAt
      if (project.autoSaveMinutes !== undefined) {
        this.setAutoSaveInterval(project.autoSaveMinutes)
        console.log(`${TAG} 加载自动保存设置: ${project.autoSaveMinutes}分钟`)
      }
    } catch (error) {
      // The store was already emptied: the project the user had comes back
      // whole, so neither the editor nor the next save sees a half-opened file.
      console.error('处理项目文件内容失败:', error)
      this.restoreProject(store, previous, previous.currentCanvasId)
      ElMessage.error('项目文件格式无效或已损坏')
      return false
    }
    this.projectBackup = previous
    this.announceState()
    writeAheadWhenIdle(store)
    ElMessage.success(`已成功加载项目: ${this.projectName}`)
    return true
  }

  // The canvases are kept as their text, parsed only when the load is
  // undone: an open of a large project over another then pays for the copy's
  // stringify alone.
  snapshotProject(store) {
    return {
      canvasText: JSON.stringify(toRaw(store.canvasList)),
      currentCanvasId: store.currentCanvasId,
      currentProjectPath: openProject.path,
      projectName: this.projectName,
      lastSaveTime: this.lastSaveTime,
      hasUnsavedChanges: openProject.hasUnsavedChanges,
      autoSaveInterval: this.autoSaveInterval
    }
  }

  restoreProject(store, backup, currentId) {
    store.$reset()
    this.showCanvases(store, JSON.parse(backup.canvasText), currentId)
    openProject.replaced(backup.currentProjectPath, { unsaved: backup.hasUnsavedChanges })
    this.projectName = backup.projectName
    this.lastSaveTime = backup.lastSaveTime
    if (this.autoSaveInterval !== backup.autoSaveInterval) {
      this.autoSaveInterval = backup.autoSaveInterval
      this.startAutoSave()
    }
  }

  showCanvases(store, canvasList, currentId) {
    store.canvasList.push(...canvasList)
    if (canvasList.length > 0) store.switchCanvas(canvasList.some((c) => c.id === currentId) ? currentId : canvasList[0].id)
    else store.initializeDesigner(NEW_WINDOW_NAME)
    store.recomputeMaxZIndex()
  }

  announceState() {
    dispatch('project-state-changed', { ...this.statusDetail(), projectPath: this.currentProjectPath })
  }

  // Brings back the previous project as a whole: its canvases and the file
  // they belong to, so a later save writes them where they came from.
  undoProjectLoad() {
    const backup = this.projectBackup
    if (!backup) {
      ElMessage.warning('没有可撤销的项目加载操作')
      return false
    }
    try {
      this.restoreProject(useDesignStore(), backup)
      this.projectBackup = null
      this.announceState()
      ElMessage.success('已撤销项目加载')
      return true
    } catch (error) {
      console.error('撤销项目加载失败:', error)
      ElMessage.error('撤销项目加载失败')
      return false
    }
  }
}

export const projectSaveLoadService = ProjectSaveLoadService.getInstance()
openProject.onMarkChange((unsaved) => projectSaveLoadService.announceMark(unsaved))
export default projectSaveLoadService
