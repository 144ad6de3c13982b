// Whether a library component is drawn on the editor's design surface. There
// it shows its look but runs nothing on its own (a carousel's autoplay, an
// endless progress animation): an idle editor must not keep painting. The
// preview and an exported app do not provide it, so there they run.
import { inject, provide, type InjectionKey } from 'vue'

const DESIGN_SURFACE: InjectionKey<boolean> = Symbol('design surface')

export function provideDesignSurface(): void {
  provide(DESIGN_SURFACE, true)
}

export function useOnDesignSurface(): boolean {
  return inject(DESIGN_SURFACE, false)
}
