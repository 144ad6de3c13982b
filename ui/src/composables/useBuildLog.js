// The export dialog's build log: the build service's step events on the
// document and the native npm output, merged in the order they arrive, with
// npm's colour codes turned into escaped coloured HTML, which the dialog
// shows through the sanitizer.
import { nextTick, onBeforeUnmount, onMounted, ref } from 'vue'
import { isNativeAvailable, listen } from '@/services/host/hostBridge'
import { ansiToHtmlConverter } from '@/utils/ansiToHtml'

const TAG = '[VueProjectExportDialog]'
export const BUILD_LOG_LIMIT = 100

const twoDigits = (n) => String(n).padStart(2, '0')
const clockTime = (at) => [at.getHours(), at.getMinutes(), at.getSeconds()].map(twoDigits).join(':')
const percent = (n) => Math.min(100, Math.max(0, n))

// `progress` is the dialog's progress value; `scrollArea` the scrollbar the log rows sit in.
export function useBuildLog({ progress, scrollArea }) {
  const entries = ref([])
  let subscriptions = []
  let renewing = Promise.resolve()
  let disposed = false

  function addLine(text, type = 'info') {
    const line = String(text)
    entries.value.push({
      time: clockTime(new Date()),
      message: ansiToHtmlConverter.stripAnsiCodes(line),
      htmlMessage: ansiToHtmlConverter.convertToHtml(line),
      type
    })
    if (entries.value.length > BUILD_LOG_LIMIT) entries.value.splice(0, entries.value.length - BUILD_LOG_LIMIT)
    nextTick(() => {
      const wrap = scrollArea.value?.wrapRef
      if (wrap) wrap.scrollTop = wrap.scrollHeight
    })
  }

  function clear() {
    entries.value = []
  }

  function onStepProgress({ detail }) {
    if (detail?.status) progress.value = detail.progress ?? 0
  }

  function onStepLog({ detail }) {
    if (detail?.message) addLine(detail.message, detail.type || 'info')
    if (typeof detail?.progress === 'number') progress.value = percent(detail.progress)
  }

  function onHostLog({ payload }) {
    if (payload?.message) addLine(payload.message, payload.type || 'info')
  }

  // The native build reports through "build-log"; a host that also sends
  // progress is shown as well.
  function onHostProgress({ payload }) {
    if (!payload?.status) return
    if (payload.progress > 0) progress.value = percent(payload.progress)
    addLine(`[进度] ${payload.status}`, 'info')
  }

  const HOST_EVENTS = [['build-log', onHostLog], ['build-progress', onHostProgress]]

  async function endSubscriptions() {
    const ending = subscriptions
    subscriptions = []
    for (const stop of ending) {
      try {
        await stop()
      } catch (error) {
        console.warn(`${TAG} 取消订阅构建日志失败:`, error)
      }
    }
  }

  async function subscribe() {
    await endSubscriptions()
    if (disposed) return
    if (!isNativeAvailable()) {
      console.error(`${TAG} 宿主事件接口不可用，仅显示页面的构建步骤`)
      return
    }
    for (const [name, handler] of HOST_EVENTS) {
      try {
        const stop = await listen(name, handler)
        subscriptions.push(stop)
      } catch (error) {
        console.error(`${TAG} 订阅宿主事件 ${name} 失败:`, error)
      }
    }
    if (disposed) await endSubscriptions()
  }

  // Renewals run one after another, so two never leave two subscriptions behind.
  function renewHostSubscription() {
    renewing = renewing.then(subscribe)
    return renewing
  }

  onMounted(() => {
    document.addEventListener('build-progress', onStepProgress)
    document.addEventListener('build-log', onStepLog)
    renewHostSubscription()
  })

  onBeforeUnmount(() => {
    disposed = true
    document.removeEventListener('build-progress', onStepProgress)
    document.removeEventListener('build-log', onStepLog)
    renewing = renewing.then(endSubscriptions)
  })

  return { entries, addLine, clear, renewHostSubscription }
}
