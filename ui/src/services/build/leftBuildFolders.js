// The temporary folders earlier builds left for the user to look into (a
// failed build, a result that could not be copied). The list outlives the
// session, so a later build removes them even after a restart; the native
// clean-up removes nothing outside the program's temporary root, whatever
// the list holds. Program windows share the list: a build takes the folders
// its own window left, and another window's only once they have lain a day,
// so it never removes a result that window has just said it kept.
const LEFT_FOLDERS_KEY = 'orvane-build-left-folders'
const WINDOW_KEY = 'orvane-build-window'
const OTHER_WINDOWS_AFTER_MS = 24 * 60 * 60 * 1000

function thisWindow() {
  try {
    let id = sessionStorage.getItem(WINDOW_KEY)
    if (!id) {
      id = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`
      sessionStorage.setItem(WINDOW_KEY, id)
    }
    return id
  } catch {
    return ''
  }
}

// Entries as {folder, window, at}; a bare folder name (as earlier versions
// stored it) counts as long left.
function entries() {
  try {
    const list = JSON.parse(localStorage.getItem(LEFT_FOLDERS_KEY) ?? '[]')
    if (!Array.isArray(list)) return []
    return list
      .map((entry) => (typeof entry === 'string' ? { folder: entry, window: '', at: 0 } : entry))
      .filter((entry) => typeof entry?.folder === 'string' && entry.folder !== '')
  } catch {
    return []
  }
}

export const leftBuildFolders = () => entries().map((entry) => entry.folder)

function store(list) {
  try {
    if (list.length === 0) localStorage.removeItem(LEFT_FOLDERS_KEY)
    else localStorage.setItem(LEFT_FOLDERS_KEY, JSON.stringify(list))
  } catch (error) {
    console.warn('[VueProjectBuilderService] 无法记住保留的构建目录:', error)
  }
}

export function rememberLeftBuildFolder(folder) {
  const list = entries()
  if (!list.some((entry) => entry.folder === folder)) store([...list, { folder, window: thisWindow(), at: Date.now() }])
}

// The folders this window may remove now, taken off the list: the caller removes them.
export function takeLeftBuildFolders() {
  const mine = thisWindow()
  const due = (entry) => entry.window === mine || Date.now() - Number(entry.at || 0) >= OTHER_WINDOWS_AFTER_MS
  const list = entries()
  store(list.filter((entry) => !due(entry)))
  return list.filter(due).map((entry) => entry.folder)
}
