// A submit button waiting for the account service shows a still mark beside
// its busy text; the mark never turns (a turning icon keeps a core busy).
import { Loading } from '@element-plus/icons-vue'

export const busyMark = (busy) => (busy ? Loading : undefined)
