// The export dialog's view of a running export: the export pipeline's
// "export-progress" document events as a bar and the current step's text.
// The bar turns green only once the export has delivered its archive; a
// percentage alone does not say that (a cancelled save also ends at 100).
import { onBeforeUnmount, onMounted, reactive } from 'vue'

const percent = (n) => Math.min(100, Math.max(0, n))

export function useExportProgress() {
  const run = reactive({ shown: false, progress: 0, status: '', outcome: '' })

  function onProgress({ detail }) {
    if (!run.shown || !detail?.status) return
    run.status = detail.status
    if (typeof detail.progress === 'number') run.progress = percent(detail.progress)
  }

  function start() {
    Object.assign(run, { shown: true, progress: 0, status: '', outcome: '' })
  }

  // `delivered`: the archive was saved or handed over; else it stopped short.
  function finish(delivered) {
    run.outcome = delivered ? 'success' : 'warning'
  }

  onMounted(() => document.addEventListener('export-progress', onProgress))
  onBeforeUnmount(() => document.removeEventListener('export-progress', onProgress))

  return { run, start, finish }
}
