// Keeping the running debug project in step with the editor: after each
// watched store action the pages are rewritten section by section, and a
// component placed anew has its files copied in at once.
import { generatePageNaming } from '@/services/debug/debugProjectPages'
import { pause } from '@/utils/pause.js'
import { TAG, messageOf } from '@/services/debug/debugCommon'

const AFTER_UPDATE_PAUSE = 200

// Every store action that changes what a page shows.
export const WATCHED_ACTIONS = Object.freeze([
  'addComponent', 'deleteComponent', 'updateComponentStyle', 'updateComponentProps', 'updateComponentRootProps',
  'moveComponent', 'copyComponent', 'pasteComponent', 'alignSelectedComponents', 'resizeSelectedComponents',
  'refreshComponent', 'addOptionToGroup', 'removeOptionFromGroup', 'updateOptionInGroup',
  'createCanvas', 'removeCanvas', 'renameCanvas',
  'undo', 'redo', 'updateCanvasSize', 'updateCanvasStyle', 'alignToCanvas', 'resizeToCanvas',
  'distributeSelectedComponents'
])

function typesInTrees(canvasList) {
  const types = new Set()
  const visit = (nodes) => {
    for (const node of Array.isArray(nodes) ? nodes : []) {
      if (typeof node?.type === 'string' && node.type.startsWith('ov-')) types.add(node.type)
      visit(node?.children)
    }
  }
  for (const canvas of canvasList) visit(canvas?.components)
  return [...types]
}

export const syncMethods = {
  startWatchingCanvas(designStore) {
    if (this.isWatchingCanvas) {
      console.log(`${TAG} 画布监听已在运行`)
      return
    }
    this.lastCanvasCount = designStore?.canvasList?.length ?? 0
    this.canvasWatcher = designStore.$onAction(({ name, args, after }) => {
      if (!WATCHED_ACTIONS.includes(name)) return
      if (name === 'addComponent' && args.length > 0) {
        this.handleComponentAdded(args[0]).catch((error) => console.error(`${TAG} 处理新增组件失败:`, error))
      }
      after(() => this.debouncedCanvasUpdate(designStore))
    })
    this.isWatchingCanvas = true
  },

  debouncedCanvasUpdate(designStore) {
    clearTimeout(this.updateDebounceTimer)
    this.updateDebounceTimer = setTimeout(() => {
      this.updateDebounceTimer = null
      this.onCanvasChanged(designStore)
    }, this.updateDebounceDelay)
  },

  // An update that fires while one runs is kept as one trailing update, so
  // the last edit always reaches the project.
  async onCanvasChanged(designStore) {
    if (!this.isDebugging) {
      console.log(`${TAG} 调试模式未启动，跳过同步`)
      return
    }
    if (this.isUpdatingFiles) {
      console.log(`${TAG} 文件更新操作正在进行中，将在其完成后再更新一次`)
      this.updatePending = true
      return
    }
    this.isUpdatingFiles = true
    try {
      do {
        this.updatePending = false
        try {
          await this.updateDebugProjectFiles(designStore?.canvasList ?? [])
          await pause(AFTER_UPDATE_PAUSE)
        } catch (error) {
          this.message.error(`调试文件更新失败: ${messageOf(error)}`)
        }
      } while (this.updatePending && this.isDebugging)
    } finally {
      this.isUpdatingFiles = false
      this.updatePending = false
    }
  },

  async updateDebugProjectFiles(canvasList) {
    if (!this.debugProjectPath || !canvasList?.length) {
      console.warn(`${TAG} 调试项目路径或画布数据无效`)
      return
    }
    const started = Date.now()
    try {
      // Each page goes its own way: the edited one is written without waiting
      // for the other pages' reads, and a page is read while its text is made.
      await Promise.all(canvasList.map((canvas, index) => canvas && this.updatePage(canvas, index, canvasList.length)))
      // Written whenever its text differs: a window added, removed or renamed.
      await this.updateRouterForMultipleCanvas(canvasList)
      this.lastCanvasCount = canvasList.length
    } catch (error) {
      const message = messageOf(error)
      console.error(`${TAG} 调试项目文件更新失败，耗时: ${Date.now() - started}ms`, error)
      if (message.includes('语法错误')) this.message.error('生成的Vue文件有语法错误，请检查画布配置')
      else if (message.includes('ENOENT') || message.includes('文件未找到')) this.message.error('调试项目文件缺失，建议重新生成调试项目')
      else this.message.error(`调试文件更新失败: ${message}`)
      throw error
    }
    await this.updateComponentFiles(canvasList)
    console.log(`${TAG} 所有调试项目文件已更新，耗时: ${Date.now() - started}ms，Vite将自动重新加载`)
  },

  async updatePage(canvas, index, count) {
    const { pageName, fileName } = generatePageNaming(canvas, index, count)
    const target = `${this.debugProjectPath}/src/views/${fileName}`
    const current = this.api.readProjectFile(target)
    // A missing page is the updater's to handle once it asks for the text.
    current.catch(() => {})
    const result = await this.updater.smartUpdateVueFile(target, this.pageText(canvas, pageName), () => current, this.writeProjectFile)
    console.log(`${TAG} 页面 ${fileName}:`, result.isNewFile ? '新文件' : result.updated ? (result.fullReplacement ? '完整替换' : '增量更新') : '无变化')
  },

  generatePageNaming(canvas, index, count) {
    return generatePageNaming(canvas, index, count)
  },

  async updateRouterForMultipleCanvas(canvasList) {
    try {
      const target = `${this.debugProjectPath}/src/router/index.js`
      const text = this.routerText(canvasList)
      let current = null
      try {
        current = (await this.api.readProjectFile(target))?.content ?? null
      } catch {
        current = null
      }
      if (current === text) {
        console.log(`${TAG} 路由配置内容无变化`)
        return
      }
      await this.writeProjectFile(target, text)
    } catch (error) {
      console.error(`${TAG} 更新路由配置失败:`, error)
    }
  },

  // A page may use a type whose files the project lacks (an undo, a project
  // opened while debugging): those files are copied in.
  async updateComponentFiles(canvasList) {
    for (const type of typesInTrees(canvasList)) {
      try {
        const path = this.exportService.componentTypeToPathMap?.[type]
        if (!path) {
          console.warn(`${TAG} 找不到组件映射: ${type}`)
          continue
        }
        if (await this.host.pathExists(`${this.debugProjectPath}/src/components/${path}/index.vue`)) continue
        console.warn(`${TAG} 调试项目缺少组件文件: ${type}，正在复制`)
        await this.copyComponentFilesToDebugProject(type, path)
      } catch (error) {
        console.error(`${TAG} 检查组件文件失败 ${type}:`, error)
      }
    }
  },

  async handleComponentAdded(component) {
    if (!this.isDebugging || !this.debugProjectPath) return
    const type = component?.type
    if (!type) {
      console.warn(`${TAG} 新增组件没有类型`)
      return
    }
    if (!this.registry?.resolveComponentPath) {
      console.warn(`${TAG} 组件加载器不可用`)
      return
    }
    const path = this.registry.resolveComponentPath(type)
    if (!path) {
      console.warn(`${TAG} 无法解析组件路径: ${type}`)
      return
    }
    await this.copyComponentFilesToDebugProject(type, path)
  },

  async copyComponentFilesToDebugProject(type, path) {
    try {
      const { templates, dependencies } = await this.processor.getComponentTemplates([type])
      const archive = this.createMockZipForDebugProject()
      await this.fileUtils.copyComponentsToProject(archive, '', [type], templates, dependencies, { [type]: path }, true)
      await archive.settled()
    } catch (error) {
      console.error(`${TAG} 复制组件文件失败 ${type}:`, error)
    }
  },

  // The two archive operations the component copier uses, writing to disk.
  createMockZipForDebugProject(writes = []) {
    const adapter = {
      folder: (name) => {
        console.log(`${TAG} MockZip folder: ${name}`)
        return this.createMockZipForDebugProject(writes)
      },
      file: (path, content) => {
        const at = path.indexOf('/src/components/')
        const relative = at >= 0 ? path.slice(at + 1) : path.replace(/^\//, '')
        const target = `${this.debugProjectPath}/${relative}`
        writes.push(this.writeProjectFile(target, content).catch((error) => {
          console.error(`${TAG} MockZip写入文件失败 ${target}:`, error)
        }))
        return adapter
      },
      settled: () => Promise.all(writes)
    }
    return adapter
  }
}
