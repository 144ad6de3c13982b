// The debug project written anew: the export's generators pack it in memory,
// the native side unpacks it into the debug workspace.
import { debugRoutes, generatePageNaming } from '@/services/debug/debugProjectPages'
import { PROJECT_NAME, TAG } from '@/services/debug/debugCommon'

export const generationMethods = {
  async generateDebugProject(canvasList) {
    await this.resolveProjectPaths()
    const blob = await this.generateDebugProjectZip(canvasList)
    if (!blob) throw new Error('生成调试项目失败')
    const zipPath = await this.api.saveBlobToTemp(blob, `${PROJECT_NAME}.zip`)
    await this.extractZipFile(zipPath, this.workspacePath)
    this.lastCanvasCount = canvasList.length
    return { success: true, filePath: this.debugProjectPath }
  },

  generateDebugProjectZip(canvasList) {
    return this.generateCustomDebugProject(canvasList)
  },

  async generateCustomDebugProject(canvasList) {
    const archive = this.createArchive()
    this.fileUtils.generateProjectStructure(archive, PROJECT_NAME)
    const types = this.collectUsedComponents(canvasList)
    await this.exportService.ensureComponentsMapping?.(types)
    this.generatePagesAndRoutesForDebug(archive, canvasList)
    const { templates, dependencies } = await this.processor.getComponentTemplates(types)
    await this.fileUtils.copyComponentsToProject(
      archive, PROJECT_NAME, types, templates, dependencies, this.exportService.componentTypeToPathMap, true
    )
    try {
      await this.fileUtils.addBridgeServiceToProject(archive, PROJECT_NAME)
    } catch (error) {
      console.error(`${TAG} 添加桥接服务失败:`, error)
    }
    try {
      await this.fileUtils.copyComposablesToProject(archive, PROJECT_NAME)
    } catch (error) {
      console.error(`${TAG} 添加composables失败:`, error)
    }
    this.exportService.generateConfigFiles(archive, PROJECT_NAME)
    await this.fileUtils.copyStaticAssets(archive, PROJECT_NAME, [])
    return archive.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 6 } })
  },

  collectUsedComponents(canvasList) {
    const merged = new Set()
    for (const canvas of canvasList) {
      if (!Array.isArray(canvas?.components)) continue
      for (const type of this.processor.collectUsedComponentTypes(canvas.components, { includeServiceComponents: 'force' })) {
        merged.add(type)
      }
    }
    return [...merged]
  },

  pageText(canvas, pageName) {
    return this.generator.generatePageVue(PROJECT_NAME, canvas, pageName, {})
  },

  routerText(canvasList) {
    const { importLines, routes } = debugRoutes(canvasList)
    return this.generator.generateRouterJs(importLines, routes)
  },

  generatePagesAndRoutesForDebug(archive, canvasList) {
    canvasList.forEach((canvas, index) => {
      const { pageName, fileName } = generatePageNaming(canvas, index, canvasList.length)
      archive.file(`${PROJECT_NAME}/src/views/${fileName}`, this.pageText(canvas ?? {}, pageName))
    })
    archive.file(`${PROJECT_NAME}/src/router/index.js`, this.routerText(canvasList))
  },

  extractZipFile(zipPath, extractTo) {
    return this.api.extractZip(zipPath, extractTo)
  }
}
