// The temporary folders earlier builds left for the user to look into (a
// failed build, a result that could not be copied). The list outlives the
// session, so the next build removes them even after a restart; the native
// clean-up removes nothing outside the program's temporary root, whatever
// the list holds.
const LEFT_FOLDERS_KEY = 'orvane-build-left-folders'

export function leftBuildFolders() {
  try {
    const list = JSON.parse(localStorage.getItem(LEFT_FOLDERS_KEY) ?? '[]')
    return Array.isArray(list) ? list.filter((folder) => typeof folder === 'string' && folder !== '') : []
  } catch {
    return []
  }
}

function store(folders) {
  try {
    if (folders.length === 0) localStorage.removeItem(LEFT_FOLDERS_KEY)
    else localStorage.setItem(LEFT_FOLDERS_KEY, JSON.stringify(folders))
  } catch (error) {
    console.warn('[VueProjectBuilderService] 无法记住保留的构建目录:', error)
  }
}

export function rememberLeftBuildFolder(folder) {
  const folders = leftBuildFolders()
  if (!folders.includes(folder)) store([...folders, folder])
}

// The list as it was, now emptied: the caller removes them.
export function takeLeftBuildFolders() {
  const folders = leftBuildFolders()
  store([])
  return folders
}
