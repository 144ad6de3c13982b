import { ref } from 'vue'
import { indexedDBStorage } from '@/services/project/indexedDBStorage.js'
import { PANELS, resizedLeftWidth, resizedRightWidth } from '@/utils/panelLayout.js'

// The side panels' widths, kept in the key-value store across starts.
export function usePanelWidths(storage = indexedDBStorage) {
  const leftWidth = ref(PANELS.left.initial)
  const rightWidth = ref(PANELS.right.initial)
  const widths = { left: leftWidth, right: rightWidth }

  async function store(side) {
    try {
      await storage.setItem(PANELS[side].key, widths[side].value)
    } catch (error) {
      console.error(PANELS[side].saveFailure, error)
    }
  }

  async function readWidth(side) {
    const { key, legacyKey } = PANELS[side]
    const stored = await storage.getItem(key)
    // a width written by hand or by an older build that is no number is no width
    if (Number.isFinite(stored)) return stored
    const legacy = localStorage.getItem(legacyKey)
    if (legacy === null) return null
    const parsed = Number.parseInt(legacy, 10)
    if (Number.isNaN(parsed)) return null
    await storage.setItem(key, parsed)
    localStorage.removeItem(legacyKey)
    return parsed
  }

  async function loadPanelWidths() {
    try {
      // Both sides land in one tick, so the layout never shows one restored and one not.
      const sides = Object.keys(widths)
      const stored = await Promise.all(sides.map(readWidth))
      sides.forEach((side, i) => {
        if (stored[i] !== null) widths[side].value = stored[i]
      })
    } catch (error) {
      console.error('[App] 加载面板宽度设置失败:', error)
    }
  }

  return {
    leftWidth,
    rightWidth,
    loadPanelWidths,
    resizeLeft(delta) {
      leftWidth.value = resizedLeftWidth(leftWidth.value, delta)
      return store('left')
    },
    resizeRight(delta) {
      rightWidth.value = resizedRightWidth(rightWidth.value, delta)
      return store('right')
    }
  }
}
