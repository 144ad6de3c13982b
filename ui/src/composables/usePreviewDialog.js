import { reactive, watch } from 'vue'
import { ElMessage } from 'element-plus'
import { deepClone } from '@/utils/deepClone.js'

// The preview follows the editing while it is open; the watcher lives only then,
// so a closed preview costs nothing on large windows.
export function usePreviewDialog(store) {
  const preview = reactive({ visible: false, components: [], canvasWidth: 600, canvasHeight: 400 })
  let stopFollowing = null

  function closePreview() {
    preview.visible = false
    stopFollowing?.()
    stopFollowing = null
  }

  function openPreview() {
    const nodes = deepClone(store.canvasComponents)
    if (!nodes.length) {
      ElMessage.info('画布上没有组件可供预览')
      return
    }
    preview.components = nodes
    preview.canvasWidth = store.canvasSize.width
    preview.canvasHeight = store.canvasSize.height
    preview.visible = true
    stopFollowing ??= watch(() => store.canvasComponents, (list) => { preview.components = deepClone(list) }, { deep: true })
  }

  return { preview, openPreview, closePreview }
}
