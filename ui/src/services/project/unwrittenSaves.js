// What a save does when the host wrote nothing, and which file each kind of
// refusal was last told for: an auto-save says once, a save the user asked
// for asks.
import { ElMessage } from 'element-plus'
import { isChangedOnDisk, isUnchosenFile } from '@/services/host/writeRefusals'
import { askAboutChangedFile } from '@/services/project/changedFileQuestion'

const told = { unchosen: null, changed: null }
// The outcome of the question about a changed file while it is being
// answered: a second save that meets the change meanwhile (Ctrl+S pressed
// again) takes it, so that the user is asked once and a save as opens one
// dialog.
let answering = null

function tellOnce(kind, target, text) {
  if (told[kind] === target) return
  told[kind] = target
  ElMessage.warning(text)
}

export const isUnwritten = (error) => isUnchosenFile(error) || isChangedOnDisk(error)

// `path` holds what this window wrote or read last: a change made to it
// elsewhere later is told again.
export function ownFileAgain(path) {
  if (told.changed === path) told.changed = null
}

// The answer of a save of `target` that `error` (isUnwritten) left
// unwritten. `saveAs(presetFile)` and `replace()` are the project service's.
// The host writes only a file the user chose in its dialogs (a project from
// the recent list may never have been): a save the user asked for asks
// through the save dialog, preset at that file. The host replaces no file
// that another program window or another program changed since this window
// last read or wrote it: a save the user asked for asks whether to replace
// it, save elsewhere or leave it. An auto-save leaves the project unsaved
// and says once for that file why.
export async function answerUnwrittenSave(error, target, { inSlices, saveAs, replace }) {
  if (isUnchosenFile(error)) {
    if (!inSlices) return saveAs(target)
    tellOnce('unchosen', target, `自动保存未写入: 请按 Ctrl+S 保存一次，在保存对话框中确认此文件: ${target}`)
    return false
  }
  if (inSlices) {
    tellOnce('changed', target, `自动保存未写入: 此文件已被其他窗口或程序改动，请按 Ctrl+S 保存，选择覆盖或另存为: ${target}`)
    return false
  }
  answering ??= askAndAct(target, { saveAs, replace }).finally(() => {
    answering = null
  })
  return answering
}

async function askAndAct(target, { saveAs, replace }) {
  const choice = await askAboutChangedFile(target)
  if (choice === 'replace') return replace()
  if (choice === 'saveAs') return saveAs(target)
  return false
}
