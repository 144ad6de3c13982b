// The whole export of a design of 20 windows with 50 components each (pages,
// component sources, configuration, packing) against JSZip packing the files
// that export wrote, with the export's own entry and compression options, so
// that the two archives come out byte for byte the same. Runs alternate
// (export, pack, pack, export, ...) after a warm-up, each from a collected
// heap, and the medians of many are compared.
// Run: cd ui && npx vitest run --config ../bench/export-archive.config.mjs
import 'fake-indexeddb/auto'
import { it, expect } from 'vitest'
import JSZip from 'jszip'
import { VueProjectExportService } from '@/services/export/vueProjectExportService'
import { autoComponentLoader } from '@/utils/autoComponentLoader'
import { componentDatabaseService } from '@/services/registry/componentDatabaseService'
import { ExportArchive } from '@/utils/exportArchive'

const WINDOWS = 20
const COMPONENTS_PER_WINDOW = 50
// the export may take at most this many times the packing alone
const GOAL = 1.1
const WARM_UP_ROUNDS = 6
const ROUNDS = 41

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

const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.round(q * (values.length - 1))]
const median = (values) => quantile(values, 0.5)

// Wall time, and the process's processor time, which a loaded machine
// disturbs less; each from a heap cleared of the other run's garbage.
async function timed(work) {
  globalThis.gc()
  const start = performance.now()
  const cpu = process.cpuUsage()
  await work()
  const used = process.cpuUsage(cpu)
  return { wall: performance.now() - start, cpu: (used.user + used.system) / 1000 }
}

// The export's archive, kept with the options it was packed with.
class RecordedArchive extends ExportArchive {
  generateAsync(options, onUpdate) {
    this.generateOptions = options
    return super.generateAsync(options, onUpdate)
  }
}

// Each entry as the export left it: name, bytes and every option that goes
// into the archive, in the export's order.
function recordedEntries(archive) {
  return Promise.all(
    Object.values(archive.files).map(async (entry) => ({
      name: entry.name,
      bytes: entry.dir ? null : await entry.async('uint8array'),
      options: {
        dir: entry.dir,
        date: entry.date,
        comment: entry.comment,
        unixPermissions: entry.unixPermissions,
        dosPermissions: entry.dosPermissions,
        compression: entry.options.compression,
        compressionOptions: entry.options.compressionOptions,
        binary: true,
        createFolders: false
      }
    }))
  )
}

const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer())

it('export against packing alone', async () => {
  for (const level of ['log', 'warn', 'info']) console[level] = () => {}
  const quiet = { error() {}, warning() {}, info() {}, success() {} }
  await autoComponentLoader.initialize()
  let recorded = null
  const service = new VueProjectExportService({
    message: quiet,
    notify() {},
    download() {},
    createArchive: () => (recorded = new RecordedArchive())
  })
  await service.initialize()
  const design = Array.from({ length: WINDOWS }, (_, w) => designWindow(w))

  const exportOnce = () => service.exportVueProject(design, { projectName: 'bench-app', saveFile: false })
  const exported = await bytesOf(await exportOnce())
  const entries = await recordedEntries(recorded)
  const { generateOptions } = recorded
  const packOnce = () => {
    const zip = new JSZip()
    for (const { name, bytes, options } of entries) zip.file(name, bytes, options)
    return zip.generateAsync(generateOptions)
  }
  expect(await bytesOf(await packOnce()), 'the baseline packs what the export packs').toEqual(exported)

  const runs = { export: [], pack: [] }
  const order = [['export', exportOnce], ['pack', packOnce], ['pack', packOnce], ['export', exportOnce]]
  for (let round = 0; round < WARM_UP_ROUNDS + ROUNDS; round++) {
    for (const [side, work] of round % 2 === 0 ? order.slice(0, 2) : order.slice(2)) {
      const time = await timed(work)
      if (round >= WARM_UP_ROUNDS) runs[side].push(time)
    }
  }
  await componentDatabaseService.initialize()
  const fileCount = entries.filter(({ bytes }) => bytes !== null).length
  const kib = entries.reduce((sum, { bytes }) => sum + (bytes?.length ?? 0), 0) / 1024
  const { compression, compressionOptions } = generateOptions
  process.stdout.write(
    `export of ${WINDOWS} windows x ${COMPONENTS_PER_WINDOW} components: ${fileCount} files, ${kib.toFixed(0)} KiB, ` +
      `${compression} level ${compressionOptions?.level}; ${ROUNDS} interleaved runs each after ${WARM_UP_ROUNDS} warm-up rounds\n`
  )
  for (const clock of ['wall', 'cpu']) {
    const exportTimes = runs.export.map((t) => t[clock])
    const packTimes = runs.pack.map((t) => t[clock])
    const ratios = exportTimes.map((time, i) => time / packTimes[i])
    process.stdout.write(
      `${clock} time: export median ${median(exportTimes).toFixed(1)} ms; JSZip packing the same files alone: median ${median(packTimes).toFixed(1)} ms; ` +
        `ratio ${(median(exportTimes) / median(packTimes)).toFixed(2)} (goal ≤ ${GOAL.toFixed(2)}) ` +
        `(run by run: median ${median(ratios).toFixed(2)}, quartiles ${quantile(ratios, 0.25).toFixed(2)}–${quantile(ratios, 0.75).toFixed(2)}, ` +
        `lowest–highest ${quantile(ratios, 0).toFixed(2)}–${quantile(ratios, 1).toFixed(2)})\n`
    )
  }
})
