// The virtualized table's size. It follows its box, or in fixed-size mode (a
// size in the design, or too many resize-observer loops) takes the box's size
// when the box is measured and at most every 100 ms after it changes; where
// the page has no resize observer, the box's size once, after the first layout.
//
// The table is built once its box has been measured: built at mount, it would
// be built at the 400 x 200 floor and again at the box's size a frame later,
// its mount holding the page in one piece with everything mounted beside it.
import { onMounted, onUnmounted, ref, type Ref } from 'vue'
import { useResizeLoopFilter } from './useResizeLoopFilter'

interface SizingDatas { fixed?: unknown, width?: unknown, height?: unknown }

export function useTableSizing({ tag, datas, container }: { tag: string, datas: SizingDatas, container: Ref<HTMLElement | null> }) {
  const measured = ref(false)
  const useFixedSize = ref(false)
  const fixedWidth = ref(600)
  const fixedHeight = ref(300)
  let loops = 0

  function updateTableSize() {
    const box = container.value?.getBoundingClientRect()
    if (!box || !useFixedSize.value) return
    fixedWidth.value = Math.floor(Math.max(box.width || 600, 300))
    fixedHeight.value = Math.floor(Math.max(box.height || 300, 150))
  }

  function switchToFixedSizeMode() {
    useFixedSize.value = true
    updateTableSize()
    console.log(`${tag} 切换到固定尺寸模式:`, fixedWidth.value, 'x', fixedHeight.value)
  }

  useResizeLoopFilter(() => {
    loops += 1
    console.warn(`${tag} ResizeObserver错误计数:`, loops)
    if (loops >= 3) {
      console.warn(`${tag} ResizeObserver错误过多，切换到固定尺寸模式`)
      switchToFixedSizeMode()
    }
  })

  let observer: ResizeObserver | null = null
  let timer: ReturnType<typeof setTimeout> | undefined
  let frame = 0
  onMounted(() => {
    if (datas.fixed || datas.width || datas.height) useFixedSize.value = true
    // An engine without the observer gets no notice at all: the table takes
    // its box's size once, after the first layout, and keeps it.
    if (typeof ResizeObserver === 'undefined') {
      useFixedSize.value = true
      frame = requestAnimationFrame(() => {
        measured.value = true
        updateTableSize()
      })
      return
    }
    // Called after layout: the box's size costs no layout of its own here.
    observer = new ResizeObserver(() => {
      if (!measured.value) {
        measured.value = true
        updateTableSize()
        return
      }
      clearTimeout(timer)
      timer = setTimeout(updateTableSize, 100)
    })
    if (container.value) observer.observe(container.value)
  })
  onUnmounted(() => {
    observer?.disconnect()
    clearTimeout(timer)
    cancelAnimationFrame(frame)
  })

  return { measured, useFixedSize, fixedWidth, fixedHeight, updateTableSize, switchToFixedSizeMode }
}

export default useTableSizing
