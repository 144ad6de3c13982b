import { inject, provide, reactive } from 'vue'
import { alignmentGuideService } from '@/services/editor/AlignmentGuideService.js'

const GUIDE_SETTINGS = Symbol('alignment guide settings')

const GUIDE_SETTINGS_START = Object.freeze({ enabled: true, threshold: 5 })

// The guides' switch and snap distance belong to the property panel, which
// lasts as long as the editor; the canvas settings section that shows them is
// taken down with the properties tab or an emptied window.
export function provideGuideSettings() {
  const guides = reactive({ ...GUIDE_SETTINGS_START })
  provide(GUIDE_SETTINGS, guides)
  applyGuideSettings(guides)
  return guides
}

export function useGuideSettings() {
  return inject(GUIDE_SETTINGS)
}

export function applyGuideSettings(guides) {
  alignmentGuideService.setEnabled(guides.enabled)
  alignmentGuideService.setThreshold(guides.threshold)
  console.log(`[RightPanel] 更新对齐辅助线设置: 启用=${guides.enabled}, 阈值=${guides.threshold}px`)
}
