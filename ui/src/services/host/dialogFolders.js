// Where the native file dialogs open: an export's dialog in the folder the
// last export went to; the project dialogs in the open project's folder
// (the project service knows it). Without one the host opens the home folder.
const LAST_EXPORT_FOLDER_KEY = 'orvane-last-export-folder'

// The folder that holds `filePath`, or undefined for a bare name.
export function folderOf(filePath) {
  const text = typeof filePath === 'string' ? filePath : ''
  const at = text.lastIndexOf('/')
  if (at < 0) return undefined
  return at === 0 ? '/' : text.slice(0, at)
}

export function lastExportFolder() {
  try {
    return localStorage.getItem(LAST_EXPORT_FOLDER_KEY) || undefined
  } catch {
    return undefined
  }
}

export function rememberExportFolder(folder) {
  if (!folder) return
  try {
    localStorage.setItem(LAST_EXPORT_FOLDER_KEY, folder)
  } catch (error) {
    console.warn('[dialogFolders] 无法记住导出文件夹:', error)
  }
}
