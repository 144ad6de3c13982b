import { ref } from 'vue'

// Set for a moment after a rubber band ended, so the release's click selects nothing more.
export const justFinishedSelection = ref(false)

export function useSelectionState() {
  return { justFinishedSelection }
}
