import { ElMessageBox } from 'element-plus'
import { askToSave } from '@/services/editor/unsavedChangesGuard.js'

// Asked before New and Open when `unsaved`. Resolves whether the command may
// go on: always after "不保存" or closing the box, after "保存" only when the
// save went through, so a cancelled or failed save never drops the unsaved work.
export async function confirmSaveFirst(unsaved, projectService, messageBox = ElMessageBox) {
  if (!unsaved) return true
  const answer = await askToSave(messageBox)
  if (answer !== 'save') {
    console.log('用户选择不保存:', answer)
    return true
  }
  return (await projectService.saveProject()) === true
}
