// The whole export of a design of 20 windows with 50 components each (pages,
// component sources, configuration, packing at DEFLATE level 9) against JSZip
// packing the same file set alone, measured side by side in one run.
// Run: cd ui && npx vitest run --config ../bench/export-archive.config.mjs
import 'fake-indexeddb/auto'
import { it } from 'vitest'
import JSZip from 'jszip'
import { VueProjectExportService } from '@/services/vueProjectExportService'
import { autoComponentLoader } from '@/utils/autoComponentLoader'
import { componentDatabaseService } from '@/services/componentDatabaseService'

const WINDOWS = 20
const COMPONENTS_PER_WINDOW = 50
const ROUNDS = 11

const LEAF_TYPES = ['ov-button', 'ov-input', 'ov-select', 'ov-checkbox', 'ov-radio', 'ov-switch', 'ov-slider', 'ov-label', 'ov-text', 'ov-link', 'ov-progress', 'ov-datetime', 'ov-timepicker', 'el-button', 'div']

function node(id, type, index, extra = {}) {
  return {
    id,
    type,
    name: id,
    props: { datas: { label: `项 ${index}`, value: index, options: [{ label: 'a', value: 1 }, { label: 'b', value: 2 }], width: '100%' } },
    style: { left: `${(index % 10) * 60}px`, top: `${Math.floor(index / 10) * 40}px`, width: '120px', height: '32px', zIndex: index },
    children: [],
    ...extra
  }
}

// Every fifth component is a card holding two children in its section.
function designWindow(w) {
  const components = []
  for (let c = 0; components.length < COMPONENTS_PER_WINDOW; c++) {
    const id = `w${w}-c${c}`
    if (c % 5 === 4 && components.length + 1 < COMPONENTS_PER_WINDOW) {
      const children = [0, 1].map((k) => node(`${id}-k${k}`, LEAF_TYPES[(c + k) % LEAF_TYPES.length], c, { targetSectionId: id }))
      components.push(node(id, 'ov-card', c, { children }))
      c++
    } else {
      components.push(node(id, LEAF_TYPES[c % LEAF_TYPES.length], c))
    }
  }
  return { id: `canvas-${w}`, name: `窗口 ${w}`, fileName: w === 0 ? 'home' : `page_${w}`, components, canvasStyle: { backgroundColor: '#ffffff', borderRadius: 4 } }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

// Wall time, and the process's processor time, which a loaded machine
// disturbs less.
async function timed(work) {
  const start = performance.now()
  const cpu = process.cpuUsage()
  await work()
  const used = process.cpuUsage(cpu)
  return { wall: performance.now() - start, cpu: (used.user + used.system) / 1000 }
}

it('export against packing alone', async () => {
  for (const level of ['log', 'warn', 'info']) console[level] = () => {}
  const quiet = { error() {}, warning() {}, info() {}, success() {} }
  await autoComponentLoader.initialize()
  const service = new VueProjectExportService({ message: quiet, notify() {}, download() {} })
  await service.initialize()
  const design = Array.from({ length: WINDOWS }, (_, w) => designWindow(w))

  const exportOnce = () => service.exportVueProject(design, { projectName: 'bench-app', saveFile: false })
  const archive = await JSZip.loadAsync(await exportOnce())
  const files = await Promise.all(
    Object.values(archive.files).map(async (entry) => [entry.name, entry.dir ? null : await entry.async('uint8array')])
  )
  const packOnce = () => {
    const zip = new JSZip()
    for (const [name, bytes] of files) bytes === null ? zip.folder(name) : zip.file(name, bytes)
    return zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 9 } })
  }
  await packOnce()

  const exportTimes = []
  const packTimes = []
  for (let round = 0; round < ROUNDS; round++) {
    exportTimes.push(await timed(exportOnce))
    packTimes.push(await timed(packOnce))
  }
  await componentDatabaseService.initialize()
  const fileCount = files.filter(([, bytes]) => bytes !== null).length
  for (const clock of ['wall', 'cpu']) {
    const exported = median(exportTimes.map((t) => t[clock]))
    const packed = median(packTimes.map((t) => t[clock]))
    process.stdout.write(
      `export of ${WINDOWS} windows x ${COMPONENTS_PER_WINDOW} components (${fileCount} files), ${clock} time: median ${exported.toFixed(0)} ms; ` +
        `JSZip packing the same files alone: median ${packed.toFixed(0)} ms; ratio ${(exported / packed).toFixed(2)}\n`
    )
  }
})
