import { componentManager } from '@/services/registry/ComponentManagerService.js'

// Types may ship a preview handler beside their configuration; the library's
// components have none, so the default processing is what usually applies.
export class PreviewService {
  defaultPreviewProcessor(node) {
    return { ...node, isPreviewMode: true, props: { ...node.props, isPreviewMode: true, isExportMode: false } }
  }

  async prepareComponentForPreview(node) {
    try {
      const handler = await componentManager.loadPreviewHandler(node.type)
      if (typeof handler?.preparePreviewData === 'function') return await handler.preparePreviewData(node)
    } catch (error) {
      console.error(`[PreviewService] 预览处理错误 (${node.type}):`, error)
    }
    return this.defaultPreviewProcessor(node)
  }

  async prepareComponentTreeForPreview(nodes) {
    if (!Array.isArray(nodes)) return []
    const prepared = []
    for (const node of nodes) {
      const done = await this.prepareComponentForPreview(node)
      prepared.push(done?.children?.length ? { ...done, children: await this.prepareComponentTreeForPreview(done.children) } : done)
    }
    return prepared
  }

  async handlePreviewInteraction(node, event, options = {}) {
    if (!node?.type) return true
    try {
      const handler = await componentManager.loadPreviewHandler(node.type)
      if (typeof handler?.handlePreviewInteraction === 'function') return await handler.handlePreviewInteraction(node, options)
    } catch (error) {
      console.error(`[PreviewService] 预览交互处理错误: ${node.type}`, error)
    }
    return true
  }
}

export const previewService = new PreviewService()
