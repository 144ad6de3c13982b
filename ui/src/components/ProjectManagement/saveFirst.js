import { ElMessageBox } from 'element-plus'

// Asked before New and Open. Resolves whether the command may go on: always
// after "不保存" or closing the box, after "保存" only when the save went
// through, so a cancelled or failed save never drops the unsaved work.
export async function confirmSaveFirst(projectService, messageBox = ElMessageBox) {
  if (!projectService.getHasUnsavedChanges()) return true
  try {
    await messageBox.confirm('当前项目有未保存的更改，是否保存？', '保存确认', {
      confirmButtonText: '保存',
      cancelButtonText: '不保存',
      type: 'warning',
      distinguishCancelAndClose: true
    })
  } catch (action) {
    console.log('用户选择不保存:', action)
    return true
  }
  return (await projectService.saveProject()) === true
}
