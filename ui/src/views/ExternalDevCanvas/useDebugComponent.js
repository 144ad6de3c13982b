// The component the debug canvas shows: loading a development folder, its
// property object and the mirror the canvas sees, the merge of what the
// component and its editor report, the refreshes, and the auto refresh that
// reloads only what changed on disk and keeps what the user set.
import { onUnmounted, reactive, ref, shallowRef, watch } from 'vue'
import { ElMessage } from 'element-plus'
import { externalDevService } from '@/services/custom/ExternalDevService.js'
import { createComponentDefinition, removeInjectedStyles } from '@/services/custom/externalComponentLoader.js'
import DynamicComponentLoader from '@/services/registry/DynamicComponentLoader.js'
import { deepEqual } from '@/utils/deepEqual'
import { frameSizeFrom, propertiesFrom, refreshedProperties, refuseLibraryTag, START_POSITION, syncMirror } from './canvasComponent'
import { pause } from '@/utils/pause.js'

const TAG = '[ExternalDevCanvas]'
const FORCED_REFRESH_PAUSE_MS = 100

const isObject = (value) => value !== null && typeof value === 'object'

export function useDebugComponent({ frame, renderer }) {
  const selected = ref('')
  const record = shallowRef(null)
  const definition = shallowRef(null)
  const editor = shallowRef(null)
  const editorLoading = ref(false)
  const editorError = ref('')
  const properties = ref(null)
  const mirror = reactive({})
  const renderKey = ref(0)
  const refreshing = ref(false)
  const forceRefreshing = ref(false)
  const autoRefresh = ref(false)

  // In-place edits of an editor reach the mirror as well as replacements.
  watch(properties, (value) => syncMirror(mirror, value), { deep: true, immediate: true })

  async function loadEditor() {
    editor.value = null
    editorError.value = ''
    const source = record.value?.editorVue
    if (!source) {
      editorError.value = '编辑器代码为空'
      return
    }
    const forRecord = record.value
    editorLoading.value = true
    try {
      const loaded = await createComponentDefinition(source, forRecord.config, true)
      if (record.value === forRecord) editor.value = loaded
    } catch (error) {
      editorError.value = error?.message || '编辑器加载失败'
    } finally {
      editorLoading.value = false
    }
  }

  async function readFolder(name) {
    const loaded = await externalDevService.loadExternalComponent(name)
    if (!loaded) throw new Error('组件数据加载失败')
    if (!loaded.indexVue) throw new Error('组件Vue代码为空')
    refuseLibraryTag(loaded.config)
    return loaded
  }

  // Only the newest load or change is shown: one that a click on another
  // folder overtook while it read files stops there.
  let latestLoad = 0

  // A load starts the component afresh: the configuration's values, size and place.
  async function loadFolder(name) {
    const load = ++latestLoad
    try {
      const loaded = await readFolder(name)
      const shown = await createComponentDefinition(loaded.indexVue, loaded.config)
      if (load !== latestLoad) return
      definition.value = shown
      properties.value = propertiesFrom(loaded.config)
      record.value = loaded
      Object.assign(frame, START_POSITION, frameSizeFrom(loaded.config))
    } catch (error) {
      if (load !== latestLoad) return
      record.value = null
      definition.value = null
      properties.value = null
      console.error(`${TAG} 组件预览加载失败:`, error)
      ElMessage.error('加载组件失败: ' + (error?.message ?? error))
      return
    }
    if (load === latestLoad) await loadEditor()
  }

  function select(name) {
    selected.value = name
    return loadFolder(name)
  }

  function setProperty(key, value) {
    if (!properties.value) return
    properties.value = { ...properties.value, [key]: value }
    renderKey.value++
  }

  // What the component or its editor reports joins the property object; a
  // report that changes nothing stops here, so no answer goes back.
  async function merge(payload) {
    if (!isObject(payload) || !properties.value) return
    const next = { ...properties.value, ...payload }
    if (deepEqual(next, properties.value)) return
    properties.value = next
    const shown = renderer.value
    if (!shown) {
      renderKey.value++
      return
    }
    try {
      if (!(await shown.updateComponentProps({ datas: properties.value }))) renderKey.value++
    } catch {
      renderKey.value++
    }
  }

  async function refresh() {
    if (!selected.value) return
    refreshing.value = true
    try {
      await loadFolder(selected.value)
    } finally {
      refreshing.value = false
    }
  }

  async function forceRefresh() {
    if (!selected.value) return
    forceRefreshing.value = true
    try {
      record.value = null
      definition.value = null
      editor.value = null
      properties.value = null
      removeInjectedStyles()
      await DynamicComponentLoader.clearCache()
      await pause(FORCED_REFRESH_PAUSE_MS)
      await loadFolder(selected.value)
    } finally {
      forceRefreshing.value = false
    }
  }

  // Only the parts whose files changed are loaded again; the property values,
  // place and size on the canvas stay as the user left them.
  async function applyChange({ record: loaded, changedFiles }) {
    if (refreshing.value || forceRefreshing.value || loaded?.id !== selected.value || !record.value) return
    const load = latestLoad
    try {
      if (!loaded.indexVue) throw new Error('组件Vue代码为空')
      refuseLibraryTag(loaded.config)
      const codeChanged = changedFiles.includes('index.vue') || changedFiles.includes('config.js')
      const shown = codeChanged ? await createComponentDefinition(loaded.indexVue, loaded.config) : definition.value
      if (load !== latestLoad) return
      definition.value = shown
      if (changedFiles.includes('config.js')) properties.value = refreshedProperties(properties.value, loaded.config)
      record.value = loaded
      if (changedFiles.includes('editor.vue') || changedFiles.includes('config.js')) await loadEditor()
      console.log(`${TAG} 自动刷新: ${loaded.id} (${changedFiles.join(', ')})`)
    } catch (error) {
      console.error(`${TAG} 自动刷新失败:`, error)
      ElMessage.error('自动刷新失败: ' + (error?.message ?? error))
    }
  }

  let stopWatching = null
  function followFiles() {
    stopWatching?.()
    stopWatching = null
    if (autoRefresh.value && selected.value) stopWatching = externalDevService.watchComponent(selected.value, applyChange)
  }
  watch([autoRefresh, selected], followFiles)

  onUnmounted(() => {
    stopWatching?.()
    removeInjectedStyles()
  })

  return {
    selected, record, definition, editor, editorLoading, editorError, properties, mirror, renderKey,
    refreshing, forceRefreshing, autoRefresh, select, loadEditor, setProperty, merge, refresh, forceRefresh
  }
}
